// Builders of Said messages: plain parameters, nested parts and lists of parts.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value/said/said.hpp"

namespace velk::core::value {

// A message with its parameters sorted by name; when a name is given twice the last pair wins.
Said said(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> params = {});

// Adds the part `name` = `text`; with a message, also `name` + "Key" = its key and
// `name` + "." + p = v for each of its parameters, so the page can translate the part in place.
Said add_said_part(Said base, std::string_view name, std::string_view text,
                   const std::optional<Said>& message = std::nullopt);

// One item of a list: its English text and, when it has one, its own message.
struct SaidItem {
  std::string text;
  std::optional<Said> message;
};

// Adds "count" = the number of items and, for item k from 1, the part `name` + "." + k.
// Every list shares the one "count" parameter, whatever its name.
Said add_said_list(Said base, std::string_view name, const std::vector<SaidItem>& items);

}  // namespace velk::core::value

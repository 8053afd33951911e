// Small name filters the dispatcher and the message tables share; each is a pure function.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

namespace velk::core::value {

// The names unchanged when every one is the ident of a field; otherwise none. A missing list
// stays missing; an empty list is kept.
template <class Field>
std::optional<std::vector<std::string>> all_fields_or_none(std::optional<std::vector<std::string>> names,
                                                           const std::vector<Field>& fields) {
  if (!names) return names;
  for (const std::string& name : *names) {
    const bool known =
        std::any_of(fields.begin(), fields.end(), [&](const Field& field) { return field.ident == name; });
    if (!known) return std::nullopt;
  }
  return names;
}

// The entry when its name is exactly `name`; otherwise none (the entry is let go).
template <class Entry>
std::optional<Entry> take_if_named(std::optional<Entry> entry, std::string_view name) {
  if (entry && entry->name == name) return entry;
  return std::nullopt;
}

// The field's display name when there is a field, otherwise the name as the request gave it.
template <class Field>
std::string field_display_name_or(const Field* field, std::string_view text) {
  return field != nullptr ? std::string(field->display_name) : std::string(text);
}

}  // namespace velk::core::value

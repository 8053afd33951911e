// Form and SavedForm: a form design as stored and as listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/design/item.hpp"

namespace velk::core {

struct Form {
  std::string name;
  std::uint16_t width = 96;  // grid squares
  std::vector<Item> items{};
  std::optional<std::string> when_opened{};  // macro names; written as null when absent
  std::optional<std::string> when_new{};
  bool operator==(const Form&) const = default;
};

struct SavedForm {
  Form form;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedForm&) const = default;
};

}  // namespace velk::core

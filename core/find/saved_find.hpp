// SavedFind, FindUsage and TestUse: saved finds as listed, and what uses them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"

namespace velk::core {

struct SavedFind {
  std::string name;
  Find find;
  std::string created_at;
  bool operator==(const SavedFind&) const = default;
};

struct FindUsage {
  std::vector<std::string> reports{};
  std::vector<std::string> forms{};
  std::vector<std::string> macros{};
  bool operator==(const FindUsage&) const = default;
};

// A button's test (form present) or a macro's test (form absent) that reads a field.
struct TestUse {
  std::optional<std::string> form{};  // written as null when absent
  std::string name;                 // the button's label, or the macro's name
  bool operator==(const TestUse&) const = default;
};

}  // namespace velk::core

// TypeChange: what changing a field's type or formula does to its records, and whether it may.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/schema/field_type.hpp"
#include "core/schema/field_usage.hpp"
#include "core/value/said.hpp"
#include "core/value/value.hpp"

namespace velk::core {

// One record whose value differs from what a formula works out for it.
struct Difference {
  std::int64_t id = 0;
  Value held;       // the null value when the record holds nothing
  Value works_out;
  bool operator==(const Difference&) const = default;
};

struct TypeChange {
  std::string field;  // shown name
  FieldType from;
  FieldType to;
  std::uint64_t records = 0;
  std::uint64_t kept = 0;
  std::uint64_t lost = 0;
  std::vector<std::string> examples;
  std::optional<std::string> blocked;  // why the change may not be made, in English
  std::optional<Said> blocked_said;
  FieldUsage usage;
  std::optional<std::string> formula;
  std::uint64_t differ = 0;
  std::uint64_t filled = 0;
  std::vector<Difference> differences;  // at most five examples
  std::vector<std::string> hidden_from;
  bool operator==(const TypeChange&) const = default;
};

}  // namespace velk::core

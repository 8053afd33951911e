// TypeChange: what changing a field's type or formula does to its records, and whether it may.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/said/said.hpp"
#include "core/value/said/said_json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::schema_change {

// One record whose value differs from what a formula works out for it.
struct Difference {
  std::int64_t id = 0;
  Value held;  // the null value when the record holds nothing
  Value works_out;
  bool operator==(const Difference&) const = default;
};

constexpr auto describe(json::For<Difference>) {
  return json::record("Difference", json::member("id", &Difference::id), json::member("held", &Difference::held),
                      json::member("works_out", &Difference::works_out));
}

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
  // The stored designs the change deletes or rewrites, and those left running a find it deletes.
  std::vector<Said> goes;
  bool operator==(const TypeChange&) const = default;
};

// All but `goes` are always written; `goes` is left out when nothing goes. The first seven and `usage` are required; in
// the array form the members standing between them may be left out too.
constexpr auto describe(json::For<TypeChange>) {
  using json::defaulted;
  using json::member;
  using T = TypeChange;
  return json::record("TypeChange", member("field", &T::field), member("from", &T::from), member("to", &T::to),
                      member("records", &T::records), member("kept", &T::kept), member("lost", &T::lost),
                      member("examples", &T::examples), member("blocked", &T::blocked, defaulted),
                      member("blocked_said", &T::blocked_said, defaulted), member("usage", &T::usage),
                      member("formula", &T::formula, defaulted), member("differ", &T::differ, defaulted),
                      member("filled", &T::filled, defaulted), member("differences", &T::differences, defaulted),
                      member("hidden_from", &T::hidden_from, defaulted), member("goes", &T::goes, json::omit_default));
}

}  // namespace velk::core::schema_change

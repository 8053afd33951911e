// SavedFind and FindUsage: saved finds as listed, and what uses them (TestUse lives with FieldUsage).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"
#include "core/json/json.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::find {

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

constexpr auto describe(json::For<SavedFind>) {
  namespace j = json;
  return j::record("SavedFind", j::member("name", &SavedFind::name), j::member("find", &SavedFind::find),
                   j::member("created_at", &SavedFind::created_at));
}

constexpr auto describe(json::For<FindUsage>) {
  namespace j = json;
  return j::record("FindUsage", j::member("reports", &FindUsage::reports), j::member("forms", &FindUsage::forms),
                   j::member("macros", &FindUsage::macros, j::defaulted));
}

}  // namespace velk::core::find

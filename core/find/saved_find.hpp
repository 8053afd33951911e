// SavedFind, FindUsage and TestUse: saved finds as listed, and what uses them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"
#include "core/json/json.hpp"
#include "core/value/value_json.hpp"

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

// An absent form is written null, never left out.
constexpr auto describe(json::For<TestUse>) {
  namespace j = json;
  return j::record("TestUse", j::member("form", &TestUse::form, j::defaulted), j::member("name", &TestUse::name));
}

}  // namespace velk::core

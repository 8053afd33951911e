// Macro, SavedMacro and MacroUsage: a table's named step lists as stored and listed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/macro/step.hpp"
#include "core/json/json.hpp"

namespace velk::core::macro {

struct Macro {
  std::string name;
  std::vector<Step> steps{};         // in running order
  std::optional<std::string> key{};  // the function key; written as null when absent
  bool operator==(const Macro&) const = default;
};

struct SavedMacro {
  Macro macro;
  std::string created_at;  // the row's times as the database keeps them
  std::string updated_at;
  bool operator==(const SavedMacro&) const = default;
};

// The forms and macros of a table that use one macro.
struct MacroUsage {
  std::vector<std::string> forms{};
  std::vector<std::string> macros{};
  bool operator==(const MacroUsage&) const = default;
};

// A missing key is written null, never left out.
constexpr auto describe(json::For<Macro>) {
  namespace j = json;
  return j::record("Macro", j::member("name", &Macro::name), j::member("steps", &Macro::steps, j::defaulted),
                   j::member("key", &Macro::key, j::defaulted));
}

constexpr auto describe(json::For<SavedMacro>) {
  namespace j = json;
  return j::record("SavedMacro", j::member("macro", &SavedMacro::macro),
                   j::member("created_at", &SavedMacro::created_at), j::member("updated_at", &SavedMacro::updated_at));
}

constexpr auto describe(json::For<MacroUsage>) {
  namespace j = json;
  return j::record("MacroUsage", j::member("forms", &MacroUsage::forms), j::member("macros", &MacroUsage::macros));
}

}  // namespace velk::core::macro

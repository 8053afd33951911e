// The JSON forms of Macro, SavedMacro, MacroUsage and the macro command arguments.
#pragma once

#include "core/json/json.hpp"
#include "core/macro/macro.hpp"
#include "core/macro/macro_args.hpp"
#include "core/macro/step_json.hpp"

namespace velk::core {

// A missing key is written null, never left out.
constexpr auto describe(json::For<Macro>) {
  namespace j = json;
  return j::record("Macro", j::member("name", &Macro::name), j::member("steps", &Macro::steps, j::defaulted),
                   j::member("key", &Macro::key, j::defaulted));
}

constexpr auto describe(json::For<SavedMacro>) {
  namespace j = json;
  return j::record("SavedMacro", j::member("macro", &SavedMacro::macro),
                   j::member("created_at", &SavedMacro::created_at),
                   j::member("updated_at", &SavedMacro::updated_at));
}

constexpr auto describe(json::For<MacroUsage>) {
  namespace j = json;
  return j::record("MacroUsage", j::member("forms", &MacroUsage::forms), j::member("macros", &MacroUsage::macros));
}

// Argument records: objects only, named "struct variant Command::..." by the catalogue.
constexpr auto describe(json::For<ListMacrosArgs>) {
  namespace j = json;
  return j::record("ListMacros", j::member("table", &ListMacrosArgs::table));
}

constexpr auto describe(json::For<SaveMacroArgs>) {
  namespace j = json;
  return j::record("SaveMacro", j::member("table", &SaveMacroArgs::table), j::member("macro", &SaveMacroArgs::macro),
                   j::member("rename_from", &SaveMacroArgs::rename_from));
}

constexpr auto describe(json::For<DeleteMacroArgs>) {
  namespace j = json;
  return j::record("DeleteMacro", j::member("table", &DeleteMacroArgs::table),
                   j::member("name", &DeleteMacroArgs::name));
}

constexpr auto describe(json::For<MacroUsageArgs>) {
  namespace j = json;
  return j::record("MacroUsage", j::member("table", &MacroUsageArgs::table),
                   j::member("name", &MacroUsageArgs::name));
}

}  // namespace velk::core

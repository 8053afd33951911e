// The checks a saved macro and a saved form meet over the macros of their table: the function
// key, macros that come to run themselves, runs over found records, and steps that leave.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/macro/macro_chain.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::macro {

// A list of steps with the text that names it in messages: a button's label or a macro's name.
struct StepList {
  std::string label;
  std::span<const Step> steps;
};

// The key is one of F1 to F10 and F12, and no other macro of the table holds it.
velk::Expected<void, CoreError> check_macro_key(std::string_view name, const std::optional<std::string>& key,
                                                std::string_view table_name, std::span<const Macro> others);

// The first circle reached from the macro: the names from its first macro back to that macro.
std::optional<std::vector<std::string>> check_macro_chain(std::string_view name, const TableMacros& macros);
// The same from several starting names in order, with one set of macros already cleared.
std::optional<std::vector<std::string>> check_chains_from(std::span<const std::string> starts,
                                                          const TableMacros& macros);
CoreError macro_chain_refusal(std::span<const std::string> chain);

// The kind's label for messages ("Find again") and its message key ("stepKind.findAgain").
std::string_view step_kind_label(const Step& step);
Said step_kind_said(const Step& step);

// Every top-level for_each_record of the lists, in order: the macro it runs on every record found,
// and every macro that one runs, may hold only steps that can run once per record.
velk::Expected<void, CoreError> check_loops(std::span<const StepList> lists, const TableMacros& macros);

// A step that leaves the record (show_related, find_again, open_table), or runs a macro that
// does, may only be the last of its list.
velk::Expected<void, CoreError> check_leaving_last(std::span<const StepList> lists, const TableMacros& macros);

}  // namespace velk::core::macro

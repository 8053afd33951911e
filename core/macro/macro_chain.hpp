// Walks through the chain of macros that a macro's steps run, for the design checks that must
// see what a macro ends up doing, and the listed items that tell a macro loop.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/macro/step.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::macro {

// A table's macros by exact name.
using TableMacros = std::map<std::string, std::vector<Step>, std::less<>>;
// The macros one check has entered; shared by every step of the check's start macro.
using VisitedMacros = std::set<std::string, std::less<>>;

// A step a walk found, and the macro that holds it (empty for the list the walk began with).
struct WalkHit {
  const Step* step = nullptr;
  std::string_view holder;
};

// Depth first in step order through the named macros and those they run, each entered once.
WalkHit walk_macros(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros,
                    const std::function<bool(const Step&)>& matches);
// The same from a list of steps of its own.
WalkHit walk_macro_steps(std::span<const Step> steps, VisitedMacros& visited, const TableMacros& macros,
                         const std::function<bool(const Step&)>& matches);

// The macros a step runs, at most two: only_if looks through to its guarded step; run_macro and
// for_each_record give their name; run_macro_if gives then, then otherwise.
std::vector<std::string> macros_run_by_step(const Step& step);

// Whether a step of the list runs the named macro directly.
bool steps_call_macro(std::span<const Step> steps, std::string_view name);

// Whether the steps show the form: each step itself, then the macros it runs, each macro entered once.
bool steps_show_form(std::span<const Step> steps, std::string_view form, const TableMacros& macros,
                     VisitedMacros& visited);

// Whether a named macro, or one it runs, starts a new record (go_to_record new, duplicate_record).
bool first_new_record_step(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros);

// Whether a named macro, or one it runs, loops over the found records.
bool first_loop_step(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros);

// The first show_related, find_again or open_table step, depth first, of the named macros and
// the macros they run.
std::optional<Step> first_leaving_step(std::span<const std::string> names, VisitedMacros& visited,
                                       const TableMacros& macros);

// The items of a loop's chain, from the names after its first: 'B', which runs 'C', ...
std::vector<SaidItem> macro_loop_items(std::span<const std::string> names);

}  // namespace velk::core::macro

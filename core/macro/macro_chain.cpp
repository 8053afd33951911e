// Walks through the chain of macros that a macro's steps run, and the items of a macro loop.
#include "core/macro/macro_chain.hpp"

#include <fmt/format.h>

#include "core/value/said/said_build.hpp"

namespace velk::core::macro {
namespace {

using StepTest = std::function<bool(const Step&)>;

// One list of steps being walked: the macro that holds it, the next step, and the names the
// step before it runs that are still to be entered.
struct WalkFrame {
  std::string_view holder;
  std::span<const Step> steps;
  std::size_t next_step = 0;
  std::vector<std::string> names{};
  std::size_t next_name = 0;
};

// Depth first in step order, with an explicit stack so no chain of macros can exhaust the
// thread's stack: each step is tested as written, then the macros it runs are searched before the
// next step. A name already entered is passed over, so a circle of macros ends; a missing macro
// stays visited and is left to the check that names missing macros.
WalkHit walk_frames(WalkFrame first, VisitedMacros& visited, const TableMacros& macros, const StepTest& matches) {
  std::vector<WalkFrame> stack;
  stack.push_back(std::move(first));
  while (!stack.empty()) {
    const std::size_t top = stack.size() - 1;
    if (stack[top].next_name < stack[top].names.size()) {
      const std::string name = stack[top].names[stack[top].next_name++];
      if (!visited.insert(name).second) continue;
      const auto macro = macros.find(name);
      if (macro == macros.end()) continue;
      stack.push_back(WalkFrame{macro->first, macro->second});
      continue;
    }
    if (stack[top].next_step < stack[top].steps.size()) {
      const Step& step = stack[top].steps[stack[top].next_step++];
      if (matches(step)) return {&step, stack[top].holder};
      stack[top].names = macros_run_by_step(step);
      stack[top].next_name = 0;
      continue;
    }
    stack.pop_back();
  }
  return {};
}

const Step* walk_names(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros,
                       const StepTest& matches) {
  return walk_frames(WalkFrame{{}, {}, 0, std::vector<std::string>(names.begin(), names.end())}, visited, macros,
                     matches)
      .step;
}

const Step* walk_steps(std::span<const Step> steps, VisitedMacros& visited, const TableMacros& macros,
                       const StepTest& matches) {
  return walk_frames(WalkFrame{{}, steps}, visited, macros, matches).step;
}

bool starts_new_record(const Step& step) {
  if (const auto* go = step.as<step::GoToRecord>()) return go->which == GoTo::new_record;
  return step.is<step::DuplicateRecord>();
}

bool leaves_record(const Step& step) {
  return step.is<step::ShowRelated>() || step.is<step::FindAgain>() || step.is<step::OpenTable>();
}

}  // namespace

WalkHit walk_macros(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros,
                    const std::function<bool(const Step&)>& matches) {
  return walk_frames(WalkFrame{{}, {}, 0, std::vector<std::string>(names.begin(), names.end())}, visited, macros,
                     matches);
}

WalkHit walk_macro_steps(std::span<const Step> steps, VisitedMacros& visited, const TableMacros& macros,
                         const std::function<bool(const Step&)>& matches) {
  return walk_frames(WalkFrame{{}, steps}, visited, macros, matches);
}

std::vector<std::string> macros_run_by_step(const Step& given) {
  const Step* step = &given;
  while (const auto* only = step->as<step::OnlyIf>()) {
    if (!only->variable_step) return {};
    step = &*only->variable_step;
  }
  if (const auto* run = step->as<step::RunMacro>()) return {run->name};
  if (const auto* each = step->as<step::ForEachRecord>()) return {each->name};
  if (const auto* maybe = step->as<step::RunMacroIf>()) {
    std::vector<std::string> names{maybe->then};
    if (maybe->otherwise) names.push_back(*maybe->otherwise);
    return names;
  }
  return {};
}

bool steps_call_macro(std::span<const Step> steps, std::string_view name) {
  for (const Step& step : steps) {
    for (const std::string& run : macros_run_by_step(step)) {
      if (run == name) return true;
    }
  }
  return false;
}

bool steps_show_form(std::span<const Step> steps, std::string_view form, const TableMacros& macros,
                     VisitedMacros& visited) {
  const StepTest shows = [form](const Step& step) {
    const auto* show = step.as<step::ShowForm>();
    return show != nullptr && show->form.has_value() && *show->form == form;
  };
  return walk_steps(steps, visited, macros, shows) != nullptr;
}

bool first_new_record_step(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros) {
  return walk_names(names, visited, macros, starts_new_record) != nullptr;
}

bool first_loop_step(std::span<const std::string> names, VisitedMacros& visited, const TableMacros& macros) {
  const StepTest loops = [](const Step& step) { return step.is<step::ForEachRecord>(); };
  return walk_names(names, visited, macros, loops) != nullptr;
}

std::optional<Step> first_leaving_step(std::span<const std::string> names, VisitedMacros& visited,
                                       const TableMacros& macros) {
  if (const Step* found = walk_names(names, visited, macros, leaves_record)) return *found;
  return std::nullopt;
}

std::vector<SaidItem> macro_loop_items(std::span<const std::string> names) {
  std::vector<SaidItem> items;
  items.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (i == 0) {
      items.push_back({fmt::format("'{}'", name), said("design.macroLoopNext", {{"name", name}})});
    } else {
      items.push_back({fmt::format("which runs '{}'", name), said("design.macroLoopThen", {{"name", name}})});
    }
  }
  return items;
}

}  // namespace velk::core::macro

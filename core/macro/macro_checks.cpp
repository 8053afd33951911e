// The checks over the macros of a table: keys, chains, runs over found records, leaving steps.
#include "core/macro/macro_checks.hpp"

#include "core/value/errors/refuse.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include <map>

namespace velk::core::macro {
namespace {

constexpr std::array<std::string_view, 11> offered_keys{"F1", "F2", "F3", "F4",  "F5", "F6",
                                                        "F7", "F8", "F9", "F10", "F12"};

// The label and key of every kind, in the kinds' order; empty for kinds no message names.
struct KindWords {
  std::string_view label;
  std::string_view key;
};
constexpr std::array<KindWords, 24> kind_words{{
    {"Go to view", "stepKind.showForm"},
    {"Go to record", "stepKind.goToRecord"},
    {"Run a saved find", "stepKind.runFind"},
    {"Show all records", "stepKind.showAll"},
    {"Sort by", "stepKind.sortBy"},
    {"Preview a report", "stepKind.previewReport"},
    {"", ""},
    {"Open a link", "stepKind.openLink"},
    {"Delete this record", "stepKind.deleteRecord"},
    {"Export the records", "stepKind.exportRecords"},
    {"", ""},
    {"Set a field on every record found", "stepKind.fillField"},
    {"", ""},
    {"", ""},
    {"Show related records", "stepKind.showRelated"},
    {"Print a report", "stepKind.printReport"},
    {"Show a message", "stepKind.showMessage"},
    {"Put the cursor in a field", "stepKind.goToField"},
    {"Open a saved query", "stepKind.openSummary"},
    {"Duplicate the record", "stepKind.duplicateRecord"},
    {"", ""},
    {"Run a macro on every record found", "stepKind.forEachRecord"},
    {"Find again", "stepKind.findAgain"},
    {"Go to a form (another table, or another app)", "stepKind.openTable"},
}};

// The refusal a step earns inside a run over found records, judged by the step it guards.
std::string_view loop_refusal_key(const Step& given) {
  const Step* step = &given;
  while (const auto* only = step->as<step::OnlyIf>()) {
    if (!only->variable_step) return {};
    step = &*only->variable_step;
  }
  if (const auto* go = step->as<step::GoToRecord>()) {
    return go->which == GoTo::new_record ? "design.loopStarts" : "design.loopMoves";
  }
  if (step->is<step::ShowForm>() || step->is<step::PreviewReport>() || step->is<step::ShowRelated>() ||
      step->is<step::PrintReport>() || step->is<step::GoToField>() || step->is<step::OpenSummary>() ||
      step->is<step::OpenTable>()) {
    return "design.loopMoves";
  }
  if (step->is<step::RunFind>() || step->is<step::ShowAll>() || step->is<step::SortBy>() ||
      step->is<step::FindAgain>()) {
    return "design.loopFinds";
  }
  if (step->is<step::DuplicateRecord>()) return "design.loopStarts";
  if (step->is<step::OpenLink>() || step->is<step::ExportRecords>() || step->is<step::ShowMessage>()) {
    return "design.loopAsks";
  }
  if (step->is<step::FillField>() || step->is<step::ForEachRecord>()) return "design.loopBulk";
  if (step->is<step::DeleteRecord>()) return "design.loopDeletes";
  return {};
}

std::string_view loop_text(std::string_view key) {
  if (key == "design.loopMoves") {
    return "'{name}' cannot run on every record: {which} leaves the record it is on, and a run has to stay on each "
           "record until its steps are done";
  }
  if (key == "design.loopFinds") {
    return "'{name}' cannot run on every record: {which} changes the records found, which the run is working through";
  }
  if (key == "design.loopStarts") {
    return "'{name}' cannot run on every record: {which} starts a new record, and would start one for every record "
           "found";
  }
  if (key == "design.loopAsks") {
    return "'{name}' cannot run on every record: {which} would stop to ask or open something once for every record "
           "found";
  }
  if (key == "design.loopBulk") {
    return "'{name}' cannot run on every record: {which} works on every record found itself, and inside a run it would "
           "do that once per record";
  }
  return "'{name}' cannot run on every record: {which} deletes the record, and deleting every record found with no "
         "Undo for the whole run is a feature of its own, not something a run does on the way";
}

CoreError loop_step_refusal(std::string_view loop, std::string_view holder, std::string_view key, const Step& step) {
  const Step& guarded = *[&] {
    const Step* s = &step;
    while (const auto* only = s->as<step::OnlyIf>()) s = &*only->variable_step;
    return s;
  }();
  const std::string label(step_kind_label(guarded));
  std::string which;
  Said which_said;
  if (holder == loop) {
    which = fmt::format("its step '{}'", label);
    which_said = said("design.loopItsStep");
  } else {
    which = fmt::format("the step '{}' in '{}'", label, holder);
    which_said = said("design.loopStepIn", {{"inside", std::string(holder)}});
  }
  which_said = add_said_part(std::move(which_said), "step", label, step_kind_said(guarded));
  const std::string text = fmt::format(fmt::runtime(loop_text(key)), fmt::arg("name", loop), fmt::arg("which", which));
  return with_said(CoreError::invalid(text),
                   add_said_part(said(key, {{"name", std::string(loop)}}), "which", which, which_said));
}

bool leaves(const Step& step) { return step.is<step::FindAgain>() || step.is<step::OpenTable>(); }

}  // namespace

velk::Expected<void, CoreError> check_macro_key(std::string_view name, const std::optional<std::string>& key,
                                                std::string_view table_name, std::span<const Macro> others) {
  if (!key) return {};
  if (std::find(offered_keys.begin(), offered_keys.end(), *key) == offered_keys.end()) {
    const std::string keys = fmt::format("{}", fmt::join(offered_keys, ", "));
    return refuse(fmt::format("'{}' cannot run on '{}': a macro can have one of the keys {}", name, *key, keys),
                  said("design.macroKeyNotOffered", {{"key", *key}, {"keys", keys}, {"name", std::string(name)}}));
  }
  for (const Macro& other : others) {
    if (!other.key || *other.key != *key) continue;
    return refuse(
        fmt::format("'{}' already runs on {} in '{}'. Choose another key for '{}', or take {} off '{}' first.",
                    other.name, *key, table_name, name, *key, other.name),
        said("design.macroKeyTaken",
             {{"holder", other.name}, {"key", *key}, {"name", std::string(name)}, {"table", std::string(table_name)}}));
  }
  return {};
}

std::optional<std::vector<std::string>> check_chains_from(std::span<const std::string> starts,
                                                          const TableMacros& macros) {
  VisitedMacros done;
  // One frame per macro on the path: its name, the names its steps run, and how far they are tried.
  struct Frame {
    std::string name;
    std::vector<std::string> runs;
    std::size_t next = 0;
  };
  for (const std::string& start : starts) {
    std::vector<Frame> path;
    // Where each name on the path stands, so that a long chain is not searched again at every step.
    std::map<std::string, std::size_t, std::less<>> on_path;
    // Enters a name as the recursive walk would: a name on the path closes a chain.
    const auto enter = [&](const std::string& name) -> std::optional<std::vector<std::string>> {
      if (const auto at = on_path.find(name); at != on_path.end()) {
        std::vector<std::string> chain;
        for (std::size_t j = at->second; j < path.size(); ++j) chain.push_back(path[j].name);
        chain.push_back(name);
        return chain;
      }
      if (done.contains(name)) return std::nullopt;
      const auto macro = macros.find(name);
      if (macro == macros.end()) return std::nullopt;
      Frame frame{name, {}, 0};
      for (const Step& step : macro->second) {
        for (std::string& run : macros_run_by_step(step)) frame.runs.push_back(std::move(run));
      }
      on_path.emplace(name, path.size());
      path.push_back(std::move(frame));
      return std::nullopt;
    };
    if (auto chain = enter(start)) return chain;
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.next < top.runs.size()) {
        const std::string next = top.runs[top.next++];
        if (auto chain = enter(next)) return chain;
        continue;
      }
      done.insert(top.name);
      on_path.erase(top.name);
      path.pop_back();
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> check_macro_chain(std::string_view name, const TableMacros& macros) {
  const std::string start(name);
  return check_chains_from(std::span<const std::string>(&start, 1), macros);
}

CoreError macro_chain_refusal(std::span<const std::string> chain) {
  const std::string& name = chain.front();
  if (chain.size() < 3) {
    return with_said(CoreError::invalid(fmt::format("'{}' runs itself, so it would never stop", name)),
                     said("design.macroRunsItself", {{"name", name}}));
  }
  const std::vector<SaidItem> items = macro_loop_items(chain.subspan(1));
  std::string text;
  for (const SaidItem& item : items) text += (text.empty() ? "" : ", ") + item.text;
  return with_said(CoreError::invalid(fmt::format("'{}' runs {}, so it would never stop", name, text)),
                   add_said_list(said("design.macroLoop", {{"name", name}}), "chain", items));
}

std::string_view step_kind_label(const Step& step) { return kind_words[step.index()].label; }

Said step_kind_said(const Step& step) { return said(kind_words[step.index()].key); }

velk::Expected<void, CoreError> check_loops(std::span<const StepList> lists, const TableMacros& macros) {
  for (const StepList& list : lists) {
    for (const Step& step : list.steps) {
      const auto* each = step.as<step::ForEachRecord>();
      if (each == nullptr) continue;
      VisitedMacros seen;
      const std::string loop = each->name;
      const WalkHit hit = walk_macros(std::span<const std::string>(&loop, 1), seen, macros,
                                      [](const Step& s) { return !loop_refusal_key(s).empty(); });
      if (hit.step != nullptr)
        return std::unexpected(loop_step_refusal(loop, hit.holder, loop_refusal_key(*hit.step), *hit.step));
    }
  }
  return {};
}

velk::Expected<void, CoreError> check_leaving_last(std::span<const StepList> lists, const TableMacros& macros) {
  for (const StepList& list : lists) {
    if (list.steps.size() < 2) continue;
    for (const Step& step : list.steps.first(list.steps.size() - 1)) {
      if (leaves(step)) {
        const std::string label(step_kind_label(step));
        return refuse(
            fmt::format("'{}' does more after the step '{}'. That step leaves this record. So it must be the "
                        "last step.",
                        list.label, label),
            add_said_part(said("design.leavesNotLast", {{"label", list.label}}), "step", label, step_kind_said(step)));
      }
      if (step.is<step::ShowRelated>()) {
        return refuse(
            fmt::format("'{}' shows related records and then does more \u2014 the steps after it would work on "
                        "the other table's records with this table's fields, so 'Show related records' has to "
                        "be the last thing a press does",
                        list.label),
            said("design.relatedNotLast", {{"label", list.label}}));
      }
      for (const std::string& name : macros_run_by_step(step)) {
        VisitedMacros visited;
        const std::optional<Step> hit = first_leaving_step(std::span(&name, 1), visited, macros);
        if (!hit) continue;
        if (hit->is<step::ShowRelated>()) {
          return refuse(fmt::format("'{}' runs '{}', which shows related records, and then does more \u2014 the steps "
                                    "after it would work on the other table's records with this table's fields, so a "
                                    "macro that shows related records has to be the last thing a press does",
                                    list.label, name),
                        said("design.relatedNotLastVia", {{"label", list.label}, {"name", name}}));
        }
        const std::string label(step_kind_label(*hit));
        return refuse(
            fmt::format("'{}' does more after it runs '{}'. '{}' has the step '{}', which leaves this record. "
                        "So '{}' must be run as the last step.",
                        list.label, name, name, label, name),
            add_said_part(said("design.leavesNotLastVia", {{"label", list.label}, {"name", name}}), "step", label,
                          step_kind_said(*hit)));
      }
    }
  }
  return {};
}

}  // namespace velk::core::macro

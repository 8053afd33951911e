// What the macros a form runs by itself may do.
#include "core/design/form_macro_checks.hpp"

#include "core/value/errors/refuse.hpp"

#include <fmt/format.h>

namespace velk::core::design {
namespace {

struct Named {
  bool opened;
  const std::string& macro;
  const std::vector<Step>& steps;
};

// The macros the form names, opening first, that the map holds.
std::vector<Named> named_macros(const Form& form, const TableMacros& macros) {
  std::vector<Named> out;
  for (const bool opened : {true, false}) {
    const auto& name = opened ? form.when_opened : form.when_new;
    if (!name) continue;
    const auto found = macros.find(*name);
    if (found != macros.end()) out.push_back({opened, found->first, found->second});
  }
  return out;
}

}  // namespace

std::vector<StepList> button_lists(std::span<const Form> forms) {
  std::vector<StepList> lists;
  for (const Form& form : forms) {
    for (const Item& item : form.items) {
      if (const auto* button = std::get_if<item::Button>(&item)) lists.push_back({button->label, button->steps});
    }
  }
  return lists;
}

velk::Expected<void, CoreError> check_form_macros_exist(const Form& form, const TableMacros& macros,
                                                        std::string_view table_name) {
  const auto message = [&](std::string_view key, const std::string& name) {
    return said(key, {{"form", form.name}, {"name", name}, {"table", std::string(table_name)}});
  };
  if (form.when_opened && !macros.contains(*form.when_opened)) {
    return refuse(fmt::format("'{}' runs '{}' when it opens, and '{}' has no macro by that name", form.name,
                              *form.when_opened, table_name),
                  message("design.openedNoMacro", *form.when_opened));
  }
  if (form.when_new && !macros.contains(*form.when_new)) {
    return refuse(fmt::format("'{}' runs '{}' when a new record starts, and '{}' has no macro by that name", form.name,
                              *form.when_new, table_name),
                  message("design.newNoMacro", *form.when_new));
  }
  return {};
}

velk::Expected<void, CoreError> check_form_macro_repeats(const Form& form, const TableMacros& macros) {
  for (const Named& named : named_macros(form, macros)) {
    VisitedMacros visited;
    if (named.opened && steps_show_form(named.steps, form.name, macros, visited)) {
      return refuse(fmt::format("'{}' shows '{}' itself, so running it whenever '{}' opens would never stop",
                                named.macro, form.name, form.name),
                    said("design.openedShowsForm", {{"form", form.name}, {"name", named.macro}}));
    }
    if (!named.opened && first_new_record_step(std::span(&named.macro, 1), visited, macros)) {
      return refuse(fmt::format("'{}' starts a new record itself, so running it whenever a new record starts on '{}' "
                                "would never stop",
                                named.macro, form.name),
                    said("design.newStartsNew", {{"form", form.name}, {"name", named.macro}}));
    }
  }
  return {};
}

velk::Expected<void, CoreError> check_form_macro_loops(const Form& form, const TableMacros& macros) {
  for (const Named& named : named_macros(form, macros)) {
    VisitedMacros visited;
    if (!first_loop_step(std::span(&named.macro, 1), visited, macros)) continue;
    const std::string when = named.opened ? fmt::format("whenever '{}' opens", form.name)
                                          : fmt::format("whenever a new record starts on '{}'", form.name);
    return refuse(
        fmt::format("'{}' runs a macro on every record found, so it cannot run {} \u2014 a run over every "
                    "record is something a person asks for, with the count in front of them",
                    named.macro, when),
        said(named.opened ? "design.openedLoops" : "design.newLoops", {{"form", form.name}, {"name", named.macro}}));
  }
  return {};
}

velk::Expected<void, CoreError> check_form_macro_leaves(const Form& form, const TableMacros& macros) {
  for (const Named& named : named_macros(form, macros)) {
    VisitedMacros visited{named.macro};
    const auto leaving = [](const Step& s) { return s.is<step::FindAgain>() || s.is<step::OpenTable>(); };
    const WalkHit hit = walk_macro_steps(named.steps, visited, macros, leaving);
    if (hit.step == nullptr) continue;
    const std::string label(step_kind_label(*hit.step));
    const std::string when = named.opened ? fmt::format("when '{}' opens", form.name)
                                          : fmt::format("when a new record starts on '{}'", form.name);
    return refuse(fmt::format("'{}' has the step '{}'. That step leaves '{}'. So '{}' cannot run {}.", named.macro,
                              label, form.name, named.macro, when),
                  add_said_part(said(named.opened ? "design.openedLeaves" : "design.newLeaves",
                                     {{"form", form.name}, {"name", named.macro}}),
                                "step", label, step_kind_said(*hit.step)));
  }
  return {};
}

}  // namespace velk::core::design

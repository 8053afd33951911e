// Finding the condition steps (only-if, run-macro-if) that read a field on buttons and in macros.
#include "core/design_store/condition_steps.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_store/stored_design.hpp"
#include "core/formula/letter_case.hpp"

namespace velk::core::design_store {
namespace {

template <class Design>
void by_name(std::vector<StoredDesign<Design>>& designs) {
  std::stable_sort(designs.begin(), designs.end(),
                   [](const auto& a, const auto& b) { return ascii_lower(a.name) < ascii_lower(b.name); });
}

bool any_counts(const std::vector<Step>& steps, const StepCounts& counts) {
  return std::any_of(steps.begin(), steps.end(), [&](const Step& s) { return counts(s); });
}

}  // namespace

const Step* test_of(const Step& step) {
  const Step* at = &step;
  while (const auto* wrapper = at->as<step::OnlyIf>()) {
    if (!wrapper->variable_step) return at;
    at = &*wrapper->variable_step;
  }
  return at->is<step::RunMacroIf>() ? at : nullptr;
}

velk::Expected<std::vector<TestUse>, CoreError> tests_where(const Connection& db, std::string_view table,
                                                            const StepCounts& counts) {
  return places_where(db, table, [&](const Step& s) {
    const Step* test = test_of(s);
    return test != nullptr && counts(*test);
  });
}

velk::Expected<std::vector<TestUse>, CoreError> places_where(const Connection& db, std::string_view table,
                                                             const StepCounts& counts) {
  auto forms = stored_forms(db);
  if (!forms) return std::unexpected(forms.error());
  std::erase_if(*forms, [&](const auto& form) { return form.table != table; });
  by_name(*forms);
  std::vector<TestUse> tests;
  for (const auto& form : *forms) {
    for (const Item& item : form.design.items) {
      const auto* button = std::get_if<item::Button>(&item);
      if (button != nullptr && any_counts(button->steps, counts)) tests.push_back({form.name, button->label});
    }
  }
  auto macros = stored_macros(db, table);
  if (!macros) return std::unexpected(macros.error());
  by_name(*macros);
  for (const auto& macro : *macros) {
    if (any_counts(macro.design.steps, counts)) tests.push_back({std::nullopt, macro.name});
  }
  return tests;
}

velk::Expected<std::vector<TestUse>, CoreError> tests_reading_field(const Connection& db, const FieldAt& at) {
  return tests_where(db, at.table.ident, [&](const Step& test) { return step_uses_field(test, at); });
}

}  // namespace velk::core::design_store

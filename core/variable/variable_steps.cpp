// Steps that use variables, their notes for older desks and their wrappers.
#include "core/variable/variable_steps.hpp"

#include <algorithm>

#include "core/formula/formula_references.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/read_variables.hpp"

namespace velk::core::variable {
namespace {

constexpr std::string_view prefix = "Update to Velkora 1.7.4:";
constexpr std::string_view reads = ". It reads a variable.";

const std::string* own_field(const Step& step) {
  if (const auto* s = step.as<step::SortBy>()) return &s->field;
  if (const auto* s = step.as<step::GoToField>()) return &s->field;
  if (const auto* s = step.as<step::SetField>()) return &s->field;
  if (const auto* s = step.as<step::FillField>()) return &s->field;
  return nullptr;
}

const std::string* formula_of(const Step& step) {
  if (const auto* s = step.as<step::SetField>()) return &s->formula;
  if (const auto* s = step.as<step::FillField>()) return &s->formula;
  if (const auto* s = step.as<step::OpenLink>()) return &s->formula;
  if (const auto* s = step.as<step::ShowMessage>()) return &s->formula;
  if (const auto* s = step.as<step::OnlyIf>()) return &s->when;
  if (const auto* s = step.as<step::RunMacroIf>()) return &s->when;
  return nullptr;
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

}  // namespace

const Step& innermost_step(const Step& step) {
  const Step* at = &step;
  while (const auto* only = at->as<step::OnlyIf>()) {
    if (!only->variable_step) break;
    at = &*only->variable_step;
  }
  return *at;
}

Step& innermost_step(Step& step) {
  Step* at = &step;
  while (auto* only = at->as<step::OnlyIf>()) {
    if (!only->variable_step) break;
    at = &*only->variable_step;
  }
  return *at;
}

TableDef table_with_variables(const TableDef& def, std::span<const Variable> variables) {
  TableDef out = def;
  std::int64_t highest = 0;
  for (const FieldDef& f : def.fields) highest = std::max(highest, f.display_order);
  std::int64_t order = highest;
  for (const Variable& v : variables) {
    FieldDef field;
    field.ident = v.ident;
    field.display_name = v.name;
    field.field_type = v.field_type;
    field.display_order = ++order;
    out.fields.push_back(std::move(field));
  }
  return out;
}

std::vector<std::string> variables_in_step(const Step& given, const TableDef& with_variables,
                                           std::span<const Variable> variables) {
  const Step& step = innermost_step(given);
  std::vector<std::string> uses;
  const auto add = [&](const std::string& ident) {
    if (std::find(uses.begin(), uses.end(), ident) == uses.end()) uses.push_back(ident);
  };
  if (const std::string* field = own_field(step); field != nullptr && is_variable_reference(*field)) add(*field);
  // A wrapper that guards nothing has a test of its own; a wrapper reached here has none left.
  const std::string* formula = formula_of(step);
  if (formula == nullptr) return uses;
  const FormulaScope scope{with_variables, {}, true};
  for (const Variable& v : variables) {
    if (formula_refers_to(*formula, scope, with_variables.ident, v.ident)) add(v.ident);
  }
  return uses;
}

std::string describe_variable_step(const Step& step, const TableDef& def, std::span<const Variable> variables) {
  std::string note(prefix);
  if (const auto* set = step.as<step::SetField>()) {
    if (is_variable_reference(set->field)) {
      std::string name = set->field;
      for (const Variable& v : variables) {
        if (v.ident == set->field) name = v.name;
      }
      return note + " the step \u201cSet a field\u201d sets the variable '" + name + "' to " + trimmed(set->formula) +
             ".";
    }
    std::string name = set->field;
    for (const FieldDef& f : def.fields) {
      if (f.ident == set->field) {
        name = f.display_name;
        break;
      }
    }
    return note + " the step \u201cSet a field\u201d sets '" + name + "' to " + trimmed(set->formula) +
           std::string(reads);
  }
  if (const auto* only = step.as<step::OnlyIf>()) {
    return note + " the step \u201cOnly go on if\u201d tests " + trimmed(only->when) + std::string(reads);
  }
  if (const auto* maybe = step.as<step::RunMacroIf>()) {
    note += " the step \u201cRun a macro if\u201d runs '" + maybe->then + "' if " + trimmed(maybe->when);
    if (maybe->otherwise) note += ", or else '" + *maybe->otherwise + "'";
    return note + std::string(reads);
  }
  if (const auto* show = step.as<step::ShowMessage>()) {
    return note + " the step \u201cShow a message\u201d shows " + trimmed(show->formula) + std::string(reads);
  }
  if (const auto* link = step.as<step::OpenLink>()) {
    return note + " the step \u201cOpen a link\u201d opens " + trimmed(link->formula) + std::string(reads);
  }
  return note + " a step here uses a variable.";
}

Step make_variable_wrapper(Step step, std::string_view note) {
  std::string when = "\"";
  for (const char c : note) {
    when += c;
    if (c == '"') when += '"';
  }
  when += "\" = \"\"";
  return step::OnlyIf{std::move(when), Boxed<Step>(std::move(step))};
}

void unwrap_variable_steps(std::vector<Step>& steps) {
  for (Step& step : steps) {
    Step& inner = innermost_step(step);
    if (&inner == &step) continue;
    Step taken = std::move(inner);
    step = std::move(taken);
  }
}

void wrap_variable_steps(std::vector<Step>& steps, const TableDef& with_variables,
                         std::span<const Variable> variables) {
  unwrap_variable_steps(steps);
  for (Step& step : steps) {
    if (variables_in_step(step, with_variables, variables).empty()) continue;
    std::string note = describe_variable_step(step, with_variables, variables);
    step = make_variable_wrapper(std::move(step), note);
  }
}

}  // namespace velk::core::variable

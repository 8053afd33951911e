// Checking a list of steps against the table it runs on.
#include "core/design_check/step_checks.hpp"

#include <fmt/format.h>

#include "core/formula/compile_formula.hpp"
#include "core/formula/formula_references.hpp"
#include "core/schema/formulas/formula_type.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/read_variables.hpp"

namespace velk::core::design_check {
namespace {

using Checked = velk::Expected<void, CoreError>;

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }
std::string l(std::string_view label) { return std::string(label); }

bool is_variable_field(const FieldDef& f) { return is_variable_reference(f.ident); }

std::string_view field_words(const FieldType& type) {
  static constexpr std::array<std::string_view, 9> words{
      "text", "text", "a whole number", "a number", "an amount", "yes or no", "a date", "a time", "a date and time"};
  return words[type.index()];
}

// The keys of those words, for a field's type and for what a formula works out to.
Said field_words_said(const FieldType& type) {
  static constexpr std::array<std::string_view, 9> keys{"aValue.text",   "aValue.text",   "aValue.integer",
                                                        "aValue.number", "aValue.amount", "aValue.boolean",
                                                        "aValue.date",   "aValue.time",   "aValue.timestamp"};
  return said(keys[type.index()]);
}

Said formula_words_said(FormulaType type) {
  static constexpr std::array<std::string_view, 8> keys{"aValue.text",   "aValue.integer",  "aValue.number",
                                                        "aValue.amount", "aValue.boolean",  "aValue.date",
                                                        "aValue.time",   "aValue.timestamp"};
  return said(keys[static_cast<std::size_t>(type.tag)]);
}

bool fits(const FieldType& type, FormulaType result) {
  switch (result.tag) {
    case FormulaTag::text: return type.index() == 0 || type.index() == 1;
    case FormulaTag::integer:
      return std::holds_alternative<field_type::Integer>(type) || std::holds_alternative<field_type::Number>(type) ||
             std::holds_alternative<field_type::Decimal>(type);
    case FormulaTag::number: return std::holds_alternative<field_type::Number>(type);
    case FormulaTag::money: {
      const auto* d = std::get_if<field_type::Decimal>(&type);
      return d != nullptr && result.scale <= d->scale;
    }
    case FormulaTag::boolean: return std::holds_alternative<field_type::Boolean>(type);
    case FormulaTag::date: return std::holds_alternative<field_type::Date>(type);
    case FormulaTag::time: return std::holds_alternative<field_type::Time>(type);
    case FormulaTag::timestamp: return std::holds_alternative<field_type::Timestamp>(type);
  }
  return false;
}

Said with_why(Said base, const CoreError& error) {
  return add_said_part(std::move(base), "why", error.text(), said_of(error));
}

// After trimming: an optional sign, digits with at most one point, not a lone point.
std::optional<std::size_t> plain_number_places(std::string_view text) {
  text = trim_white_space(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text == ".") return std::nullopt;
  std::optional<std::size_t> point;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      if (point) return std::nullopt;
      point = i;
    } else if (text[i] < '0' || text[i] > '9') {
      return std::nullopt;
    }
  }
  return point ? text.size() - *point - 1 : 0;
}

Checked check_set(std::string_view label, const std::string& ident, const std::string& formula, bool fill,
                  const TableDef& table, const FormulaScope& scope) {
  if (fill) {
    for (const FieldDef& v : table.fields) {
      if (!is_variable_field(v)) continue;
      if (ident == v.ident || formula_refers_to(formula, scope, table.ident, v.ident)) {
        return refuse(
            fmt::format("'{}' sets a field on every record found. The computer that holds the file does that "
                        "for everybody, so it can't read the variable '{}'. Run a macro on every record found "
                        "that sets the field instead.",
                        label, v.display_name),
            said("variable.notInFill", {{"label", l(label)}, {"name", v.display_name}}));
      }
    }
  }
  const FieldDef* field = field_by_ident(table, ident);
  if (field == nullptr) {
    return refuse(
        fmt::format("'{}' sets '{}', and there is no such field in '{}'", label, ident, table.display_name),
        said("design.stepSetsNoField", {{"field", ident}, {"label", l(label)}, {"table", table.display_name}}));
  }
  if (field->calculated) {
    return refuse(
        fmt::format("'{}' sets '{}', which is worked out from other fields \u2014 a step can't set it. Change "
                    "the fields it reads instead.",
                    label, field->display_name),
        said("design.stepSetsWorkedOut", {{"field", field->display_name}, {"label", l(label)}}));
  }
  if (const auto* decimal = std::get_if<field_type::Decimal>(&field->field_type)) {
    if (const auto places = plain_number_places(formula)) {
      if (*places <= decimal->scale) return {};
      const std::string scale = std::to_string(decimal->scale);
      return refuse(
          fmt::format("'{}' has more than {} decimal places, which '{}' cannot store exactly", trimmed(formula),
                      decimal->scale, field->display_name),
          said("design.stepSetTooPrecise",
               {{"count", scale}, {"field", field->display_name}, {"formula", trimmed(formula)}, {"scale", scale}}));
    }
  }
  auto compiled = compile_formula(scope, formula);
  if (!compiled) {
    return refuse(fmt::format("'{}' sets '{}': {}", label, field->display_name, compiled.error().text()),
                  with_why(said("design.stepSetBroken", {{"field", field->display_name}, {"label", l(label)}}),
                           compiled.error()));
  }
  if (!fits(field->field_type, compiled->kind)) {
    const Said base = said("design.stepSetWrongKind", {{"field", field->display_name}, {"label", l(label)}});
    return refuse(fmt::format("'{}' would set '{}' to {}, and that field holds {}.", label, field->display_name,
                              describe_formula_type(compiled->kind), field_words(field->field_type)),
                  add_said_part(add_said_part(base, "kind", describe_formula_type(compiled->kind),
                                              formula_words_said(compiled->kind)),
                                "holds", field_words(field->field_type), field_words_said(field->field_type)));
  }
  return {};
}

// A formula the person reads as words: a link or a message.
velk::Expected<FormulaType, CoreError> compiled_kind(const FormulaScope& scope, std::string_view formula) {
  auto compiled = compile_formula(scope, formula);
  if (!compiled) return std::unexpected(compiled.error());
  return compiled->kind;
}

}  // namespace

FormulaScope scope_of_table(const TableDef& table) { return FormulaScope{table, {}, true}; }

bool is_web_page_path(std::string_view given) {
  std::string path = trimmed(given);
  for (char& c : path) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto slash = path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return (name.ends_with(".html") && name.size() > 5) || (name.ends_with(".htm") && name.size() > 4);
}

Checked check_step_test(std::string_view label, std::string_view when, const TableDef& table, bool branch) {
  if (trim_white_space(when).empty()) {
    return refuse(fmt::format("'{}' has an empty test \u2014 say what has to be true, like Balance > 0", label),
                  said("design.stepTestEmpty", {{"label", l(label)}}));
  }
  auto kind = compiled_kind(scope_of_table(table), when);
  if (!kind) {
    const std::string why = kind.error().text();
    if (branch) {
      return refuse(fmt::format("'{}' runs a macro if: {}", label, why),
                    with_why(said("design.stepIfBroken", {{"label", l(label)}}), kind.error()));
    }
    return refuse(fmt::format("'{}' only goes on if: {}", label, why),
                  with_why(said("design.stepGuardBroken", {{"label", l(label)}}), kind.error()));
  }
  if (kind->tag == FormulaTag::boolean) return {};
  const FieldType as_field = field_type_of_formula(*kind);
  const std::string words = type_plural(as_field);
  const std::string test = trimmed(when);
  if (branch) {
    return refuse(
        fmt::format("'{}' can only choose a macro by a yes-or-no test, and '{}' works out to {}. Try something "
                    "like Balance > 0.",
                    label, test, words),
        add_said_part(said("design.stepIfNotYesNo", {{"label", l(label)}, {"when", test}}), "kind", words,
                      holds_said(as_field)));
  }
  return refuse(fmt::format("'{}' can only go on if a yes-or-no test says so, and '{}' works out to {}. Try something "
                            "like Balance > 0.",
                            label, test, words),
                add_said_part(said("design.stepGuardNotYesNo", {{"label", l(label)}, {"when", test}}), "kind", words,
                              holds_said(as_field)));
}

Checked check_steps_on_table(std::string_view label, std::span<const Step> steps, const TableDef& table) {
  if (steps.size() > most_steps) {
    return refuse(
        fmt::format("a button can do {} things, and '{}' does {}. A button that needs more than that is a "
                    "program, and this is deliberately not a place to write one.",
                    most_steps, label, steps.size()),
        said("design.buttonTooManySteps",
             {{"count", std::to_string(steps.size())}, {"label", l(label)}, {"most", std::to_string(most_steps)}}));
  }
  const FormulaScope scope = scope_of_table(table);
  for (const Step& step : steps) {
    if (const auto* sort = step.as<step::SortBy>()) {
      const FieldDef* f = field_by_ident(table, sort->field);
      if (f == nullptr || is_variable_field(*f)) {
        return refuse(fmt::format("'{}' sorts on '{}', and there is no such field in '{}'", label, sort->field,
                                  table.display_name),
                      said("design.stepSortsNoField",
                           {{"field", sort->field}, {"label", l(label)}, {"table", table.display_name}}));
      }
    } else if (const auto* set = step.as<step::SetField>()) {
      if (auto ok = check_set(label, set->field, set->formula, false, table, scope); !ok) return ok;
    } else if (const auto* fill = step.as<step::FillField>()) {
      if (auto ok = check_set(label, fill->field, fill->formula, true, table, scope); !ok) return ok;
    } else if (const auto* link = step.as<step::OpenLink>()) {
      if (trim_white_space(link->formula).empty()) {
        return refuse(fmt::format("'{}' opens a link, and says nothing about which \u2014 write the address, like "
                                  "\"https://example.com/\" & [Page]",
                                  label),
                      said("design.stepLinkEmpty", {{"label", l(label)}}));
      }
      auto kind = compiled_kind(scope, link->formula);
      if (!kind) {
        return refuse(fmt::format("'{}' opens a link: {}", label, kind.error().text()),
                      with_why(said("design.stepLinkBroken", {{"label", l(label)}}), kind.error()));
      }
      if (kind->tag != FormulaTag::text) {
        return refuse(fmt::format("'{}' opens a link worked out as {}, and an address is text.", label,
                                  describe_formula_type(*kind)),
                      add_said_part(said("design.stepLinkNotText", {{"label", l(label)}}), "kind",
                                    describe_formula_type(*kind), formula_words_said(*kind)));
      }
    } else if (const auto* exported = step.as<step::ExportRecords>()) {
      if (exported->web_page && !is_web_page_path(exported->web_page->path)) {
        const std::string path = trimmed(exported->web_page->path);
        return refuse(
            fmt::format("'{}' saves a web page to '{}', which is not a file whose name ends in .html", label, path),
            said("design.stepWebPagePath", {{"label", l(label)}, {"path", path}}));
      }
    } else if (const auto* only = step.as<step::OnlyIf>()) {
      if (auto ok = check_step_test(label, only->when, table, false); !ok) return ok;
    } else if (const auto* message = step.as<step::ShowMessage>()) {
      if (trim_white_space(message->formula).empty()) {
        return refuse(
            fmt::format("'{}' shows a message, and says nothing \u2014 write what it should say, like \"Paid in "
                        "full: \" & [Name]",
                        label),
            said("design.stepMessageEmpty", {{"label", l(label)}}));
      }
      auto kind = compiled_kind(scope, message->formula);
      if (!kind) {
        return refuse(fmt::format("'{}' shows a message: {}", label, kind.error().text()),
                      with_why(said("design.stepMessageBroken", {{"label", l(label)}}), kind.error()));
      }
      if (kind->tag != FormulaTag::text) {
        const std::string formula = trimmed(message->formula);
        return refuse(fmt::format("'{}' shows a message, and '{}' does not work out to text \u2014 a message is words",
                                  label, formula),
                      said("design.stepMessageNotText", {{"formula", formula}, {"label", l(label)}}));
      }
    } else if (const auto* go = step.as<step::GoToField>()) {
      const FieldDef* f = field_by_ident(table, go->field);
      if (f == nullptr || is_variable_field(*f)) {
        return refuse(
            fmt::format("'{}' puts the cursor in '{}', and there is no such field in '{}'", label, go->field,
                        table.display_name),
            said("design.stepNoField", {{"field", go->field}, {"label", l(label)}, {"table", table.display_name}}));
      }
      if (f->calculated || f->summarises) {
        return refuse(fmt::format("'{}' puts the cursor in '{}', which is worked out from other fields \u2014 there is "
                                  "nothing there to type into",
                                  label, f->display_name),
                      said("design.stepWorkedOut", {{"field", f->display_name}, {"label", l(label)}}));
      }
    } else if (const auto* maybe = step.as<step::RunMacroIf>()) {
      if (auto ok = check_step_test(label, maybe->when, table, true); !ok) return ok;
    }
  }
  return {};
}

}  // namespace velk::core::design_check

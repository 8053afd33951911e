// minimum_host_version: each command's arguments tested against the version that brought them.
#include "core/compat/minimum_host_version.hpp"

#include <algorithm>
#include <span>

#include "core/compat/command_since.hpp"
#include "core/design/design_args.hpp"
#include "core/data/read_args.hpp"
#include "core/macro/macro_args.hpp"
#include "core/protocol/command_finds.hpp"
#include "core/report/report_args.hpp"
#include "core/schema/field_args.hpp"
#include "core/schema/table_args.hpp"
#include "core/value/said_build.hpp"

namespace velk::core::compat {
namespace {

using namespace versions;

// An only_if that carries its step stands for that step wherever a step is tested.
const Step& inner_step(const Step& step) {
  const Step* at = &step;
  while (const auto* wrapper = at->as<step::OnlyIf>()) {
    if (!wrapper->variable_step) break;
    at = &*wrapper->variable_step;
  }
  return *at;
}

bool step_uses_variable(const Step& step) {
  if (const auto* wrapper = step.as<step::OnlyIf>(); wrapper && wrapper->variable_step) return true;
  auto names_variable = [](const std::string& field) { return field.size() > 4 && field.starts_with("_var_"); };
  if (const auto* set = step.as<step::SetField>()) return names_variable(set->field);
  if (const auto* fill = step.as<step::FillField>()) return names_variable(fill->field);
  return false;
}

// What a list of steps asks of the host.
DeskVersion steps_need(std::span<const Step> steps) {
  DeskVersion need = v1_4_1;
  for (const Step& outer : steps) {
    const Step& s = inner_step(outer);
    if (step_uses_variable(outer)) need = std::max(need, v1_7_4);
    if (const auto* show = s.as<step::ShowForm>(); show && show->grid) need = std::max(need, v1_7_3);
    if (const auto* open = s.as<step::OpenTable>()) need = std::max(need, open->app ? v1_7_2 : v1_7_0);
    if (s.is<step::FindAgain>()) need = std::max(need, v1_7_0);
    if (const auto* related = s.as<step::ShowRelated>(); related && related->form) need = std::max(need, v1_7_0);
  }
  return need;
}

DeskVersion button_steps_need(const Form& form) {
  DeskVersion need = v1_4_1;
  for (const Item& item : form.items) {
    if (const auto* button = std::get_if<item::Button>(&item)) need = std::max(need, steps_need(button->steps));
  }
  return need;
}

DeskVersion form_need(const Form& form) {
  DeskVersion need = button_steps_need(form);
  if (form_uses_variable(form)) need = std::max(need, v1_7_4);
  for (const Item& item : form.items) {
    if (const auto* field = std::get_if<item::Field>(&item); field && field->via) {
      need = std::max(need, field->several ? v1_7_2 : v1_7_0);
    }
  }
  return need;
}

bool crosstab_needs_171(const layout::Crosstab& c) {
  if (c.more.size() >= 4) return true;
  if (c.side_by_side && !c.more.empty()) return true;
  if (c.last_columns || c.shade_total_rows) return true;
  if (c.row_totals && *c.row_totals != TotalKind::total) return true;
  if (c.cell.shade) return true;
  return std::any_of(c.more.begin(), c.more.end(), [](const Total& t) { return t.shade.has_value(); });
}

DeskVersion layout_need(const Layout& layout) {
  if (const auto* c = std::get_if<layout::Crosstab>(&layout)) {
    if (crosstab_needs_171(*c)) return v1_7_1;
    if (!c->more.empty()) return v1_7_0;
    if (!c->down_inner.empty() || !c->across_inner.empty()) return v1_6_0;
  }
  return v1_4_1;
}

DeskVersion finds_need(const Command& command) {
  DeskVersion need = v1_4_1;
  for (const Find& find : finds_of_command(command)) {
    for (const FindRequest& request : find.requests) {
      for (const Criterion& criterion : request.criteria) {
        if (criterion.variable) need = std::max(need, v1_7_4);
        if (criterion.via) need = std::max(need, v1_7_2);
      }
    }
  }
  return need;
}

bool has_currency(const FieldType& type) {
  const auto* decimal = std::get_if<field_type::Decimal>(&type);
  return decimal != nullptr && decimal->currency.has_value();
}

DeskVersion rules_need(const std::vector<Rule>& rules) {
  DeskVersion need = v1_4_1;
  for (const Rule& rule : rules) {
    if (const auto* one_of = std::get_if<rule::OneOf>(&rule)) {
      if (one_of->from) need = std::max(need, v1_7_0);
      if (one_of->several) need = std::max(need, v1_5_0);
    }
  }
  return need;
}

// What a command's members ask beyond the command itself: one overload per argument record whose
// members came later than their command; every other record's members came with it.
DeskVersion members_need(const auto&) { return v1_4_1; }
DeskVersion members_need(const SetFieldDefaultArgs& args) { return args.counts ? v1_7_4 : v1_4_1; }
DeskVersion members_need(const ExportCsvArgs& args) { return args.columns ? v1_7_3 : v1_4_1; }
DeskVersion members_need(const ExportCsvTextArgs& args) { return args.columns ? v1_7_3 : v1_4_1; }
DeskVersion members_need(const SaveFormArgs& args) { return form_need(args.form); }
DeskVersion members_need(const SaveMacroArgs& args) {
  const Macro& macro = args.macro;
  DeskVersion need = steps_need(macro.steps);
  if (macro.key && (*macro.key == "F1" || *macro.key == "F5" || *macro.key == "F7" || *macro.key == "F10")) {
    need = std::max(need, v1_7_2);
  }
  return need;
}
DeskVersion members_need(const SaveReportArgs& args) {
  const Report& report = args.report;
  DeskVersion need = layout_need(report.layout);
  if (report.every_record) need = std::max(need, v1_7_2);
  if (const auto* certificate = std::get_if<layout::Certificate>(&report.layout)) {
    need = std::max(need, button_steps_need(certificate->form));
    if (form_uses_variable(certificate->form)) need = std::max(need, v1_7_4);
  }
  return need;
}
DeskVersion members_need(const RunReportArgs& args) {
  DeskVersion need = layout_need(args.report.layout);
  if (args.found) need = std::max(need, v1_7_0);
  if (const auto* certificate = std::get_if<layout::Certificate>(&args.report.layout)) {
    need = std::max(need, button_steps_need(certificate->form));
  }
  return need;
}
DeskVersion members_need(const SetFieldRulesArgs& args) { return rules_need(args.rules); }
DeskVersion members_need(const AddFieldArgs& args) { return has_currency(args.field.field_type) ? v1_7_0 : v1_4_1; }
// check_field_type and change_field_type.
DeskVersion members_need(const FieldTypeChangeArgs& args) { return has_currency(args.field_type) ? v1_7_0 : v1_4_1; }
DeskVersion members_need(const CreateTableArgs& args) {
  const bool any =
      std::any_of(args.fields.begin(), args.fields.end(), [](const NewField& f) { return has_currency(f.field_type); });
  return any ? v1_7_0 : v1_4_1;
}

DeskVersion arguments_need(const Command& command) {
  const DeskVersion own = command_since(command.kind());
  return std::visit([&](const auto& args) { return std::max(own, members_need(args)); }, command.all_args());
}

}  // namespace

bool form_uses_variable(const Form& form) {
  for (const Item& item : form.items) {
    if (const auto* text = std::get_if<item::Text>(&item); text && text->variable) return true;
    if (const auto* button = std::get_if<item::Button>(&item)) {
      if (std::any_of(button->steps.begin(), button->steps.end(), step_uses_variable)) return true;
    }
  }
  return false;
}

DeskVersion minimum_host_version(const Command& command) {
  return std::max(arguments_need(command), finds_need(command));
}

void rewrite_for_older_host(Command& command, DeskVersion host) {
  if (host >= v1_7_0 || command.kind() != CommandKind::run_report) return;
  auto args = command.args<CommandKind::run_report>();
  if (!args.found) return;
  if (args.report.found_set) {
    args.report.records = records::Only{std::move(*args.found)};
    args.report.found_set = false;
  }
  args.found.reset();
  command = Command::make<CommandKind::run_report>(std::move(args));
}

CommandError older_host_error() {
  CommandError error = CommandError::invalid(
      "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.");
  error.with_said(said("net.olderHost"));
  return error;
}

velk::Expected<Command, CommandError> command_for_host(Command command, DeskVersion host) {
  rewrite_for_older_host(command, host);
  if (host < minimum_host_version(command)) return std::unexpected(older_host_error());
  return command;
}

}  // namespace velk::core::compat

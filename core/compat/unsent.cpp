// request_features: the Unsent record of one request, from the keys its shape says it carried.
#include "core/compat/unsent.hpp"

#include <algorithm>

#include "core/design/shape_findings.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/report/report_features.hpp"

namespace velk::core::compat {
namespace {

std::vector<std::uint32_t> unsent_positions(const std::vector<std::size_t>& positions) {
  return {positions.begin(), positions.end()};
}

void note_steps(const StepFindings& steps, Unsent& out) {
  out.export_steps_without_web_page = unsent_positions(steps.export_without_web_page);
  out.show_related_steps_without_form = unsent_positions(steps.show_related_without_form);
  out.open_table_steps_without_app = unsent_positions(steps.open_table_without_app);
  out.show_form_steps_without_grid = unsent_positions(steps.show_form_without_grid);
}

void note_form(const FormShape& form, Unsent& out) {
  const FormFindings f = form_request_features(form);
  out.field_items_without_style_name = unsent_positions(f.fields_without_style_name);
  out.field_items_without_read_only = unsent_positions(f.fields_without_read_only);
  out.field_items_without_label_width = unsent_positions(f.fields_without_label_width);
  out.related_items_without_sort = unsent_positions(f.related_without_sort);
  out.related_items_without_read_only = unsent_positions(f.related_without_read_only);
  out.no_via_anywhere = f.no_via;
  note_steps(f.steps, out);
}

void note_report(const ReportShape& report, Unsent& out) {
  const ReportFeatures f = report_features(report);
  out.missing_found_set = f.no_found_set;
  out.missing_every_record = f.no_every_record;
  out.missing_text_pt = f.no_text_pt;
  out.missing_web_template = f.no_web_template;
  out.missing_down_inner = f.no_down_inner;
  out.missing_across_inner = f.no_across_inner;
  out.missing_subtotals = f.no_subtotals;
  out.missing_more = f.no_more;
  out.missing_side_by_side = f.no_side_by_side;
  out.missing_last_columns = f.no_last_columns;
  out.missing_row_totals = f.no_row_totals;
  out.missing_average_label = f.no_average_label;
  out.missing_shade_total_rows = f.no_shade_total_rows;
  out.totals_without_shade = f.totals_without_shade;
  if (report.layout && report.layout->layout == "certificate" && report.layout->form)
    note_form(*report.layout->form, out);
}

}  // namespace

bool unsent_at(const std::vector<std::uint32_t>& positions, std::size_t position) {
  return std::binary_search(positions.begin(), positions.end(), static_cast<std::uint32_t>(position));
}

Unsent request_features(CommandKind kind, const ArgsShape& shape) {
  Unsent out;
  switch (kind) {
    case kinds::save_form:
      if (shape.form) note_form(*shape.form, out);
      break;
    case kinds::save_macro:
      if (shape.macro) {
        const MacroFindings m = macro_request_features(*shape.macro);
        note_steps(m.steps, out);
        out.missing_macro_key = m.key_left_out;
      }
      break;
    case kinds::save_report:
    case kinds::run_report:
      if (shape.report) note_report(*shape.report, out);
      break;
    case kinds::set_field_rules:
      if (shape.rules) {
        std::uint32_t ordinal = 0;
        for (const RuleShape& rule : *shape.rules) {
          if (rule.rule != "one_of") continue;
          if (!rule.several) out.one_of_rules_without_several.push_back(ordinal);
          if (!rule.from) out.one_of_rules_without_from.push_back(ordinal);
          ++ordinal;
        }
      }
      break;
    case kinds::check_field_type:
    case kinds::change_field_type:
      out.missing_currency = shape.field_type && shape.field_type->kind == "decimal" && !shape.field_type->currency;
      break;
    case kinds::set_field_default: out.missing_counts = !shape.counts; break;
    default: break;
  }
  return out;
}

}  // namespace velk::core::compat

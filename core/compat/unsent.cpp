// request_features: the Unsent record of one request, from the keys its shape says it carried.
#include "core/compat/unsent.hpp"

#include <algorithm>

#include "core/report/report_features.hpp"

namespace velk::core::compat {
namespace {

// Ordinals count every step of a kind, across all the buttons of a form, button after button.
struct StepOrdinals {
  std::uint32_t export_records = 0;
  std::uint32_t show_related = 0;
  std::uint32_t open_table = 0;
  std::uint32_t show_form = 0;
};

void note_button_steps(const std::vector<StepShape>& steps, Unsent& out, StepOrdinals& seen) {
  for (const StepShape& s : steps) {
    if (s.step == "export_records") {
      if (!s.web_page) out.export_steps_without_web_page.push_back(seen.export_records);
      ++seen.export_records;
    } else if (s.step == "show_related") {
      if (!s.form) out.show_related_steps_without_form.push_back(seen.show_related);
      ++seen.show_related;
    } else if (s.step == "open_table") {
      if (!s.app) out.open_table_steps_without_app.push_back(seen.open_table);
      ++seen.open_table;
    } else if (s.step == "show_form") {
      if (!s.grid) out.show_form_steps_without_grid.push_back(seen.show_form);
      ++seen.show_form;
    }
  }
}

void note_form(const FormShape& form, Unsent& out) {
  bool any_field_or_text = false;
  bool any_via = false;
  StepOrdinals seen;
  for (std::uint32_t i = 0; i < form.items.size(); ++i) {
    const ItemShape& item = form.items[i];
    if (item.item == "field") {
      any_field_or_text = true;
      any_via = any_via || item.via;
      if (!item.style_name) out.field_items_without_style_name.push_back(i);
      if (!item.read_only) out.field_items_without_read_only.push_back(i);
      if (!item.label_width) out.field_items_without_label_width.push_back(i);
    } else if (item.item == "text") {
      any_field_or_text = true;
    } else if (item.item == "related") {
      if (!item.sort) out.related_items_without_sort.push_back(i);
      if (!item.read_only) out.related_items_without_read_only.push_back(i);
    } else if (item.item == "button") {
      note_button_steps(item.steps, out, seen);
    }
  }
  out.no_via_anywhere = any_field_or_text && !any_via;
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
    case CommandKind::save_form:
      if (shape.form) note_form(*shape.form, out);
      break;
    case CommandKind::save_macro:
      if (shape.macro) {
        StepOrdinals seen;
        note_button_steps(shape.macro->steps, out, seen);
        out.missing_macro_key = !shape.macro->key;
      }
      break;
    case CommandKind::save_report:
    case CommandKind::run_report:
      if (shape.report) note_report(*shape.report, out);
      break;
    case CommandKind::set_field_rules:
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
    case CommandKind::check_field_type:
    case CommandKind::change_field_type:
      out.missing_currency = shape.field_type && shape.field_type->kind == "decimal" && !shape.field_type->currency;
      break;
    case CommandKind::set_field_default: out.missing_counts = !shape.counts; break;
    default: break;
  }
  return out;
}

}  // namespace velk::core::compat

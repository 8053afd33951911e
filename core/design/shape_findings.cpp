// What the probes of a desk's form and macro show it left out, for the older-desk adaptation.
#include "core/design/shape_findings.hpp"

#include <span>
#include <string_view>

namespace velk::core::design {
namespace {

struct StepCounters {
  std::size_t export_records = 0, show_related = 0, open_table = 0, show_form = 0;
};

void note_steps(std::span<const StepShape> steps, StepCounters& n, StepFindings& out) {
  for (const StepShape& s : steps) {
    const std::string_view kind = s.step;
    if (kind == "export_records") {
      if (!s.web_page) out.export_without_web_page.push_back(n.export_records);
      ++n.export_records;
      ++out.export_count;
    } else if (kind == "show_related") {
      if (!s.form) out.show_related_without_form.push_back(n.show_related);
      ++n.show_related;
    } else if (kind == "open_table") {
      if (!s.app) out.open_table_without_app.push_back(n.open_table);
      ++n.open_table;
    } else if (kind == "show_form") {
      if (!s.grid) out.show_form_without_grid.push_back(n.show_form);
      ++n.show_form;
    }
  }
}

}  // namespace

FormFindings form_request_features(const FormShape& form) {
  FormFindings out;
  StepCounters counters;
  bool any_via = false, field_or_text = false;
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const ItemShape& item = form.items[i];
    if (item.item == "field") {
      field_or_text = true;
      any_via = any_via || item.via;
      if (!item.style_name) out.fields_without_style_name.push_back(i);
      if (!item.read_only) out.fields_without_read_only.push_back(i);
      if (!item.label_width) out.fields_without_label_width.push_back(i);
    } else if (item.item == "text") {
      field_or_text = true;
    } else if (item.item == "related") {
      if (!item.sort) out.related_without_sort.push_back(i);
      if (!item.read_only) out.related_without_read_only.push_back(i);
    } else if (item.item == "button") {
      note_steps(item.steps, counters, out.steps);
    }
  }
  out.no_via = field_or_text && !any_via;
  return out;
}

MacroFindings macro_request_features(const MacroShape& macro) {
  MacroFindings out;
  out.key_left_out = !macro.key;
  StepCounters counters;
  note_steps(macro.steps, counters, out.steps);
  return out;
}

}  // namespace velk::core::design

// The fields and relationships a report design reads.
#include "core/report/report_read_fields.hpp"

#include <algorithm>

namespace velk::core::report {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void add_all(std::vector<std::string>& out, const std::vector<std::string>& names) {
  out.insert(out.end(), names.begin(), names.end());
}

void add_totals(std::vector<std::string>& out, const std::vector<Total>& totals) {
  for (const Total& t : totals) out.push_back(t.field);
}

void add_layout_fields(std::vector<std::string>& out, const Layout& layout) {
  if (const auto* list = std::get_if<layout::List>(&layout)) {
    for (const ReportColumn& c : list->columns) {
      if (!c.via) out.push_back(c.field);
    }
    if (list->group_by) out.push_back(*list->group_by);
    add_totals(out, list->totals);
  } else if (const auto* certificate = std::get_if<layout::Certificate>(&layout)) {
    for (const Item& item : certificate->form.items) {
      if (const auto* f = std::get_if<item::Field>(&item); f && !f->via) out.push_back(f->field);
    }
    for (const Item& item : certificate->form.items) {
      if (const auto* t = std::get_if<item::Text>(&item)) add_all(out, text_field_names(t->text));
    }
  } else if (const auto* labels = std::get_if<layout::Labels>(&layout)) {
    add_all(out, text_field_names(labels->text));
  } else if (const auto* letter = std::get_if<layout::Letter>(&layout)) {
    add_all(out, text_field_names(letter->text));
  } else if (const auto* cross = std::get_if<layout::Crosstab>(&layout)) {
    out.push_back(cross->down);
    add_all(out, cross->down_inner);
    out.push_back(cross->across);
    add_all(out, cross->across_inner);
    out.push_back(cross->cell.field);
    add_totals(out, cross->more);
  } else if (const auto* chart = std::get_if<layout::Chart>(&layout)) {
    out.push_back(chart->label);
    out.push_back(chart->cell.field);
  }
}

}  // namespace

std::vector<std::string> text_field_names(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && std::all_of(name.begin(), name.end(), is_name_char) &&
        std::find(out.begin(), out.end(), name) == out.end()) {
      out.emplace_back(name);
    }
    at = close + 1;
  }
  return out;
}

std::vector<std::string> layout_read_fields(const Layout& layout) {
  std::vector<std::string> out;
  add_layout_fields(out, layout);
  return out;
}

std::vector<std::string> sort_and_question_fields(const Report& report) {
  std::vector<std::string> out;
  out.reserve(report.sort.size() + report.parameters.size());
  for (const SortBy& s : report.sort) out.push_back(s.field);
  for (const Parameter& p : report.parameters) out.push_back(p.field);
  return out;
}

std::vector<std::string> report_read_fields(const Report& report) {
  std::vector<std::string> out = layout_read_fields(report.layout);
  add_all(out, sort_and_question_fields(report));
  return out;
}

std::vector<std::string> report_relationships(const Report& report) {
  std::vector<std::string> out;
  const auto* list = std::get_if<layout::List>(&report.layout);
  if (list == nullptr) return out;
  for (const ReportColumn& c : list->columns) {
    if (c.via && std::find(out.begin(), out.end(), *c.via) == out.end()) out.push_back(*c.via);
  }
  return out;
}

}  // namespace velk::core::report

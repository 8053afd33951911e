// The checks a report design passes against its table, first failure first.
#include "core/report/runs/check_report.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/design_check/form_checks.hpp"
#include "core/find/kept_find.hpp"
#include "core/report/crosstab/crosstab_limits.hpp"
#include "core/report/report_read_fields.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::report {
namespace {

using Checked = velk::Expected<void, CoreError>;

bool numeric(FieldKind kind) {
  return kind == FieldKind::integer || kind == FieldKind::number || kind == FieldKind::decimal;
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t(trim_white_space(*text));
  if (t.empty()) return std::nullopt;
  return t;
}

Checked check_total(const TableDef& table, const Total& total) {
  if (auto ok = check_report_field(table, total.field); !ok) return ok;
  const FieldDef* field = field_by_ident(table, total.field);
  if (summary_fits(total.summary, field->field_type)) return {};
  return refuse(fmt::format("'{}' cannot be totalled that way", field->display_name),
                said("design.cannotTotal", {{"field", field->display_name}}));
}

Checked check_list(layout::List& list, const TableDef& table) {
  if (list.columns.empty()) return refuse("a list report needs at least one column", said("design.listNeedsColumn"));
  for (ReportColumn& column : list.columns) {
    if (!column.via) {
      if (auto ok = check_report_field(table, column.field); !ok) return ok;
    }
    column.width = std::clamp<std::uint16_t>(column.width, 1, widest_report_column);
  }
  if (list.group_by) {
    if (auto ok = check_report_field(table, *list.group_by); !ok) return ok;
  }
  for (const Total& total : list.totals) {
    if (auto ok = check_total(table, total); !ok) return ok;
  }
  return {};
}

Checked check_certificate(layout::Certificate& certificate, const Report& report, const TableDef& table) {
  for (const Item& item : certificate.form.items) {
    const auto* field = std::get_if<item::Field>(&item);
    if (field == nullptr || !field->via) continue;
    return refuse(
        fmt::format("'{}' on the certificate '{}' is read through '{}', and a certificate prints the fields "
                    "of its own table. Put the related field on a form instead.",
                    field->field, report.name, *field->via),
        said("design.certificateReach", {{"field", field->field}, {"report", report.name}, {"name", *field->via}}));
  }
  return design_check::check_form_definition(certificate.form, table);
}

bool sensible_mm(float mm, bool above_zero) {
  if (!std::isfinite(mm) || mm > largest_label_mm) return false;
  return above_zero ? mm > 0 : mm >= 0;
}

Checked check_labels(const layout::Labels& labels) {
  if (trim_white_space(labels.text).empty()) {
    return refuse("a label needs some wording \u2014 field names in braces, like {Name}",
                  said("design.labelNeedsWording"));
  }
  const LabelSheet& s = labels.sheet;
  if (s.columns == 0 || s.rows == 0) {
    return refuse("a sheet of labels needs at least one column and one row", said("design.labelSheetEmpty"));
  }
  const bool sizes = sensible_mm(s.label_w_mm, true) && sensible_mm(s.label_h_mm, true);
  const bool places = sensible_mm(s.margin_top_mm, false) && sensible_mm(s.margin_left_mm, false) &&
                      sensible_mm(s.gap_x_mm, false) && sensible_mm(s.gap_y_mm, false);
  if (!sizes || !places) {
    return refuse("a label sheet's measurements have to be sensible millimetres", said("design.labelSheetSizes"));
  }
  return {};
}

void tidy_crosstab(layout::Crosstab& cross) {
  if (cross.row_totals == TotalKind::total) cross.row_totals.reset();
  cross.average_label = trimmed_or_none(cross.average_label);
  cross.cell.label = trimmed_or_none(cross.cell.label);
  for (Total& t : cross.more) t.label = trimmed_or_none(t.label);
}

Checked check_crosstab(layout::Crosstab& cross, const TableDef& table) {
  tidy_crosstab(cross);
  if (cross.last_columns) {
    const std::uint16_t n = *cross.last_columns;
    if (n < 1 || n > most_last_columns) {
      const std::string most = std::to_string(most_last_columns);
      return refuse(
          fmt::format("A crosstab can show the last 1 to {0} columns across, not {1}. Type a number from 1 to {0}.",
                      most, grouped_number(n)),
          said("design.crosstabLastColumns", {{"count", std::to_string(n)}, {"most", most}}));
    }
    if (!cross.across_inner.empty()) {
      return refuse(
          "This crosstab shows only its last columns. That needs one field across the top. Remove the other "
          "fields across the top, or untick Show only the last columns.",
          said("design.crosstabLastNeedsOneLevel"));
    }
  }
  if (cross.more.size() > most_more_totals) {
    const std::string most = std::to_string(most_more_totals + 1);
    return refuse(fmt::format("a crosstab can show at most {} totals in each cell", most),
                  said("design.crosstabTooManyTotals", {{"most", most}}));
  }
  if (cross.down_inner.size() > most_inner_levels || cross.across_inner.size() > most_inner_levels) {
    const std::string most = std::to_string(most_inner_levels + 1);
    return refuse(
        fmt::format("a crosstab can have at most {0} fields down the side, and at most {0} across the top", most),
        said("design.crosstabTooDeep", {{"most", most}}));
  }
  std::vector<const std::string*> levels{&cross.down};
  for (const std::string& f : cross.down_inner) levels.push_back(&f);
  levels.push_back(&cross.across);
  for (const std::string& f : cross.across_inner) levels.push_back(&f);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (auto ok = check_report_field(table, *levels[i]); !ok) return ok;
    const bool twice = std::any_of(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(i),
                                   [&](const std::string* earlier) { return *earlier == *levels[i]; });
    if (!twice) continue;
    const std::string& shown = field_by_ident(table, *levels[i])->display_name;
    return refuse(fmt::format("'{}' is in this crosstab twice \u2014 a field can be one level only, down the side or "
                              "across the top",
                              shown),
                  said("design.crosstabFieldTwice", {{"field", shown}}));
  }
  if (auto ok = check_total(table, cross.cell); !ok) return ok;
  for (const Total& t : cross.more) {
    if (auto ok = check_total(table, t); !ok) return ok;
  }
  return {};
}

Checked check_chart(const layout::Chart& chart, const TableDef& table) {
  if (auto ok = check_report_field(table, chart.label); !ok) return ok;
  if (auto ok = check_total(table, chart.cell); !ok) return ok;
  const FieldDef* field = field_by_ident(table, chart.cell.field);
  const bool ordered = chart.cell.summary == Summary::least || chart.cell.summary == Summary::greatest;
  if (ordered && !numeric(field_kind(field->field_type))) {
    const bool least = chart.cell.summary == Summary::least;
    return refuse(
        fmt::format("a chart needs numbers to draw \u2014 count records, or total or average a numeric field. "
                    "The {} of '{}' is not a number.",
                    least ? "least" : "greatest", field->display_name),
        said(least ? "design.chartLeastNotNumber" : "design.chartGreatestNotNumber", {{"field", field->display_name}}));
  }
  return {};
}

Checked check_layout(Report& report, const TableDef& table) {
  return std::visit(
      [&](auto& kind) -> Checked {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, layout::List>) {
          return check_list(kind, table);
        } else if constexpr (std::is_same_v<K, layout::Certificate>) {
          return check_certificate(kind, report, table);
        } else if constexpr (std::is_same_v<K, layout::Labels>) {
          return check_labels(kind);
        } else if constexpr (std::is_same_v<K, layout::Letter>) {
          if (trim_white_space(kind.text).empty()) {
            return refuse("a letter needs some wording \u2014 field names in braces, like {Name}",
                          said("design.letterNeedsWording"));
          }
          return {};
        } else if constexpr (std::is_same_v<K, layout::Crosstab>) {
          return check_crosstab(kind, table);
        } else {
          return check_chart(kind, table);
        }
      },
      static_cast<std::variant<layout::List, layout::Certificate, layout::Labels, layout::Letter, layout::Crosstab,
                               layout::Chart>&>(report.layout));
}

Checked check_questions(const Report& report, const TableDef& table) {
  if (report.parameters.size() > most_questions) {
    const std::string most = std::to_string(most_questions);
    return refuse(fmt::format("a report can ask at most {} questions", most),
                  said("design.tooManyQuestions", {{"most", most}}));
  }
  for (const Parameter& p : report.parameters) {
    const std::string ask(trim_white_space(p.ask));
    if (ask.empty()) return refuse("a question needs some words to ask", said("design.questionNeedsWords"));
    const FieldDef* field = field_by_ident(table, p.field);
    if (field == nullptr) {
      return refuse(
          fmt::format("the question '{}' asks about a field that is no longer in '{}' \u2014 take the question "
                      "out, or ask it about another field",
                      ask, table.display_name),
          said("design.questionFieldGone", {{"ask", ask}, {"table", table.display_name}}));
    }
    const FieldKind kind = field_kind(field->field_type);
    const bool ordering =
        p.test == Asks::at_least || p.test == Asks::at_most || p.test == Asks::more_than || p.test == Asks::less_than;
    if (ordering && kind == FieldKind::boolean) {
      return refuse(
          fmt::format("'{}' is yes-or-no, so more and less mean nothing \u2014 ask it as 'is'", field->display_name),
          said("design.questionYesNoOrdered", {{"field", field->display_name}}));
    }
    if (p.test == Asks::contains && kind != FieldKind::text && kind != FieldKind::memo) {
      return refuse(fmt::format("'{}' is not text, so an answer cannot be contained in it \u2014 ask it as 'is'",
                                field->display_name),
                    said("design.questionNotText", {{"field", field->display_name}}));
    }
  }
  return {};
}

}  // namespace

bool summary_fits(Summary summary, const FieldType& type) {
  const FieldKind kind = field_kind(type);
  switch (summary) {
    case Summary::count: return true;
    case Summary::sum:
    case Summary::average: return numeric(kind);
    case Summary::least:
    case Summary::greatest: return kind != FieldKind::memo;
  }
  return false;
}

velk::Expected<void, CoreError> check_report_field(const TableDef& table, std::string_view field) {
  if (field_by_ident(table, field) != nullptr) return {};
  return refuse(
      fmt::format("this report reads a field that is no longer in '{}' \u2014 take it out of the report, or add "
                  "the field back",
                  table.display_name),
      said("design.reportFieldGone", {{"table", table.display_name}}));
}

velk::Expected<void, CoreError> check_report_sight(const Report& report, const TableDef& table,
                                                   const std::set<std::string>& hidden, bool change) {
  if (hidden.empty()) return {};
  bool reads_hidden = false;
  for (const std::string& field : report_read_fields(report)) reads_hidden = reads_hidden || hidden.contains(field);
  if (!reads_hidden) return {};
  const std::string name(trim_white_space(report.name));
  if (change) {
    return refuse(fmt::format("'{}' uses a field of '{}' that your role does not show, so only someone whose role "
                              "shows it can change or delete this report",
                              name, table.display_name),
                  said("design.reportFieldHiddenKept", {{"name", name}, {"table", table.display_name}}));
  }
  return refuse(fmt::format("'{}' uses a field of '{}' that your role does not show, so it cannot be run for you "
                            "\u2014 someone whose role shows that field can run it",
                            name, table.display_name),
                said("design.reportFieldHidden", {{"name", name}, {"table", table.display_name}}));
}

velk::Expected<void, CoreError> check_report(Report& report, const TableDef& table) {
  report.name = std::string(trim_white_space(report.name));
  if (report.name.empty()) return refuse("a report needs a name", said("design.reportNeedsName"));
  // Written this way so that a margin that is not a number lands at 0 too.
  if (!(report.page.margin_mm >= 0)) report.page.margin_mm = 0;
  if (report.page.margin_mm > widest_margin_mm) report.page.margin_mm = widest_margin_mm;
  if (auto ok = check_layout(report, table); !ok) return ok;
  for (const SortBy& s : report.sort) {
    if (auto ok = check_report_field(table, s.field); !ok) return ok;
  }
  if (const auto* only = std::get_if<records::Only>(&report.records)) {
    if (auto ok = check_find_on_table(only->find, table); !ok) return ok;
  }
  return check_questions(report, table);
}

velk::Expected<void, CoreError> check_report_text_size(const Report& report) {
  if (!report.text_pt) return {};
  const double t = report.text_pt->value;
  if (!(t >= smallest_text_pt && t <= largest_text_pt) || std::trunc(t) != t) {
    return refuse(fmt::format("the text of '{}' has to be between 6 and 24 points", report.name),
                  said("design.reportTextSize", {{"name", report.name}, {"low", "6"}, {"high", "24"}}));
  }
  if (std::holds_alternative<layout::Certificate>(report.layout)) {
    return refuse(
        fmt::format("'{}' is a certificate, and its wording wears named styles \u2014 it has no text size of its own",
                    report.name),
        said("design.certificateTextSize", {{"name", report.name}}));
  }
  return {};
}

}  // namespace velk::core::report

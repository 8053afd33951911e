// The report and crosstab merges for older desks.
#include "core/compat/report_merges.hpp"

#include <algorithm>

#include "core/compat/form_merges.hpp"
#include "core/compat/replaced_design.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::compat {
namespace {

bool same_total(const Total& a, const Total& b) {
  return a.field == b.field && a.summary == b.summary && a.label == b.label;
}

}  // namespace

bool merge_crosstab_levels(Layout& layout, const Layout& stored, const Unsent& unsent) {
  auto* mine = std::get_if<layout::Crosstab>(&layout);
  const auto* kept = std::get_if<layout::Crosstab>(&stored);
  if (mine == nullptr || kept == nullptr) return false;
  bool lost = false;
  if (unsent.missing_down_inner) {
    if (mine->down == kept->down) {
      mine->down_inner = kept->down_inner;
    } else {
      lost = lost || !kept->down_inner.empty();
    }
  }
  if (unsent.missing_across_inner) {
    if (mine->across == kept->across) {
      mine->across_inner = kept->across_inner;
    } else {
      lost = lost || !kept->across_inner.empty();
    }
  }
  if (unsent.missing_subtotals) mine->subtotals = kept->subtotals;
  bool doubled = false;
  if (!kept->down_inner.empty() || !kept->across_inner.empty()) {
    std::vector<std::string> fields{mine->down};
    fields.insert(fields.end(), mine->down_inner.begin(), mine->down_inner.end());
    fields.push_back(mine->across);
    fields.insert(fields.end(), mine->across_inner.begin(), mine->across_inner.end());
    std::vector<std::string> sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    doubled = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }
  return lost || doubled;
}

bool merge_crosstab_more(Layout& layout, const Layout& stored) {
  auto* mine = std::get_if<layout::Crosstab>(&layout);
  const auto* kept = std::get_if<layout::Crosstab>(&stored);
  if (mine == nullptr || kept == nullptr || kept->more.empty()) return false;
  // The further totals belong to the stored cell; another cell cannot keep them.
  if (mine->cell.field != kept->cell.field || mine->cell.summary != kept->cell.summary) return true;
  mine->more = kept->more;
  return false;
}

bool merge_crosstab_options(Layout& layout, const Layout& stored, const Unsent& unsent) {
  auto* mine = std::get_if<layout::Crosstab>(&layout);
  const auto* kept = std::get_if<layout::Crosstab>(&stored);
  if (mine == nullptr || kept == nullptr) return false;
  if (unsent.missing_side_by_side) mine->side_by_side = kept->side_by_side;
  if (unsent.missing_row_totals) mine->row_totals = kept->row_totals;
  if (unsent.missing_average_label) mine->average_label = kept->average_label;
  if (unsent.missing_shade_total_rows) mine->shade_total_rows = kept->shade_total_rows;
  if (!unsent.totals_without_shade.empty()) {
    // What the desk was shown: the cell alone without `more`, the cell and three further totals with it.
    std::vector<const Total*> shown{&kept->cell};
    const std::size_t further = unsent.missing_more ? 0 : std::min<std::size_t>(3, kept->more.size());
    for (std::size_t i = 0; i < further; ++i) shown.push_back(&kept->more[i]);
    std::vector<Total*> totals{&mine->cell};
    for (Total& t : mine->more) totals.push_back(&t);
    std::vector<bool> used(shown.size(), false);
    for (std::uint32_t at : unsent.totals_without_shade) {
      if (at >= totals.size()) continue;
      totals[at]->shade.reset();
      for (std::size_t k = 0; k < shown.size(); ++k) {
        if (!used[k] && same_total(*shown[k], *totals[at])) {
          totals[at]->shade = shown[k]->shade;
          used[k] = true;
          break;
        }
      }
    }
  }
  if (unsent.missing_last_columns) {
    if (kept->last_columns && !mine->across_inner.empty()) return true;
    mine->last_columns = kept->last_columns;
  }
  return false;
}

velk::Expected<void, CoreError> older_desk_save_report(const Connection& db, Report& report,
                                                       const std::optional<std::string>& rename_from,
                                                       const Unsent& unsent) {
  auto kept = stored_report(db, report.table, stored_lookup_name(rename_from, report.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  const Report& stored = **kept;
  if (unsent.missing_text_pt) report.text_pt = stored.text_pt;
  if (unsent.missing_web_template) report.web_template = stored.web_template;
  if (unsent.missing_found_set && stored.found_set && report.records == stored.records) report.found_set = true;
  if (unsent.missing_every_record && stored.every_record && !report.found_set && report.records == stored.records) {
    report.every_record = true;
  }
  auto* certificate = std::get_if<layout::Certificate>(&report.layout);
  const auto* stored_certificate = std::get_if<layout::Certificate>(&stored.layout);
  if (certificate != nullptr && stored_certificate != nullptr) {
    if (auto merged = merge_certificate_form(db, report.table, certificate->form, stored_certificate->form, unsent);
        !merged) {
      return merged;
    }
  }
  if (merge_crosstab_levels(report.layout, stored.layout, unsent)) {
    return refuse("This crosstab has more than one level. Change it on a computer with Velkora 1.6.0 or later.",
                  said("design.olderDeskCrosstab"));
  }
  if (unsent.missing_more && merge_crosstab_more(report.layout, stored.layout)) {
    return refuse(
        "This crosstab shows more than one total in each cell. Change its totals on a computer with Velkora 1.7.0 or "
        "later.",
        said("design.olderDeskCrosstabTotals"));
  }
  if (merge_crosstab_options(report.layout, stored.layout, unsent)) {
    return refuse(
        "This crosstab shows only its last columns. That needs one field across the top. To add a field across, use a "
        "computer with Velkora 1.7.1 or later.",
        said("design.olderDeskCrosstabLast"));
  }
  return {};
}

velk::Expected<void, CoreError> older_desk_run_report(const Connection& db, Report& report, const Unsent& unsent) {
  if (!unsent.missing_down_inner && !unsent.missing_across_inner && !unsent.missing_subtotals) return {};
  auto kept = stored_report(db, report.table, trim_white_space(report.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  Layout copy = report.layout;
  if (!merge_crosstab_levels(copy, (*kept)->layout, unsent)) report.layout = std::move(copy);
  return {};
}

}  // namespace velk::core::compat

namespace velk::core::compat {

velk::Expected<void, CoreError> restore_crosstab_totals(const Connection& db, Report& report,
                                                        const std::optional<std::string>& rename_from,
                                                        DeskVersion version) {
  auto* mine = std::get_if<layout::Crosstab>(&report.layout);
  if (version >= versions::v1_7_1 || mine == nullptr) return {};
  auto kept = stored_report(db, report.table, stored_lookup_name(rename_from, report.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  const auto* stored = std::get_if<layout::Crosstab>(&(*kept)->layout);
  if (stored == nullptr || stored->more.size() <= 3) return {};
  std::vector<Total> working{mine->cell};
  working.insert(working.end(), mine->more.begin(), mine->more.end());
  auto take = [&](const Total& t) {
    auto at = std::find_if(working.begin(), working.end(), [&](const Total& w) { return same_total(w, t); });
    if (at == working.end()) return false;
    working.erase(at);
    return true;
  };
  take(stored->cell);
  for (std::size_t i = 0; i < 3; ++i) take(stored->more[i]);
  for (std::size_t i = 3; i < stored->more.size(); ++i) {
    if (!take(stored->more[i])) mine->more.push_back(stored->more[i]);
  }
  return {};
}

velk::Expected<void, CoreError> settle_every_record(const Connection& db, Report& report,
                                                    const std::optional<std::string>& rename_from, DeskVersion version,
                                                    const Unsent& unsent) {
  if (version < versions::v1_7_0 || version >= versions::v1_7_2 || !unsent.missing_every_record) return {};
  const bool all = std::holds_alternative<records::All>(report.records);
  if (!all) {
    report.every_record = false;
    return {};
  }
  if (!report.found_set) {
    report.every_record = true;  // on such a desk a report on all records without the found set covered them all
    return {};
  }
  report.every_record = false;
  auto kept = stored_report(db, report.table, stored_lookup_name(rename_from, report.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept || (*kept)->found_set) return {};
  if (std::holds_alternative<records::All>((*kept)->records) && !(*kept)->every_record) report.found_set = false;
  return {};
}

}  // namespace velk::core::compat

// The sharing host's probes of a desk's report: which of the newer keys the request carried.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/report/neighbour_records.hpp"

namespace velk::core::report {

// True when the key was there, whatever its value (null included); its value is skipped unread.
struct Present {
  bool sent = false;
  bool debug_value() const { return sent; }
  bool operator==(const Present&) const = default;
};

struct TotalShape {
  Present shade;
  bool operator==(const TotalShape&) const = default;
};
constexpr auto describe(json::For<TotalShape>) {
  return json::record("TotalShape", json::member("shade", &TotalShape::shade, json::defaulted));
}

// The further totals of a crosstab as sent: null counts as sent, as an empty list.
struct SentTotals {
  bool sent = false;
  std::vector<TotalShape> totals;
  bool operator==(const SentTotals&) const = default;
};

struct LayoutShape {
  std::string layout;  // the kind tag as sent; empty when missing
  std::optional<FormShape> form;
  Present down_inner;
  Present across_inner;
  Present subtotals;
  SentTotals more;
  std::optional<TotalShape> cell;
  Present side_by_side;
  Present last_columns;
  Present row_totals;
  Present average_label;
  Present shade_total_rows;
  bool operator==(const LayoutShape&) const = default;
};
constexpr auto describe(json::For<LayoutShape>) {
  return json::record("LayoutShape", json::member("layout", &LayoutShape::layout, json::defaulted),
                      json::member("form", &LayoutShape::form, json::defaulted),
                      json::member("down_inner", &LayoutShape::down_inner, json::defaulted),
                      json::member("across_inner", &LayoutShape::across_inner, json::defaulted),
                      json::member("subtotals", &LayoutShape::subtotals, json::defaulted),
                      json::member("more", &LayoutShape::more, json::defaulted),
                      json::member("cell", &LayoutShape::cell, json::defaulted),
                      json::member("side_by_side", &LayoutShape::side_by_side, json::defaulted),
                      json::member("last_columns", &LayoutShape::last_columns, json::defaulted),
                      json::member("row_totals", &LayoutShape::row_totals, json::defaulted),
                      json::member("average_label", &LayoutShape::average_label, json::defaulted),
                      json::member("shade_total_rows", &LayoutShape::shade_total_rows, json::defaulted));
}

struct ReportShape {
  Present found_set;
  Present every_record;
  Present text_pt;
  Present web_template;
  std::optional<LayoutShape> layout;
  bool operator==(const ReportShape&) const = default;
};
constexpr auto describe(json::For<ReportShape>) {
  return json::record("ReportShape", json::member("found_set", &ReportShape::found_set, json::defaulted),
                      json::member("every_record", &ReportShape::every_record, json::defaulted),
                      json::member("text_pt", &ReportShape::text_pt, json::defaulted),
                      json::member("web_template", &ReportShape::web_template, json::defaulted),
                      json::member("layout", &ReportShape::layout, json::defaulted));
}

}  // namespace velk::core::report

namespace velk::core::json {

// Probes are read only; nothing writes them back.
template <>
struct Codec<report::Present> {
  template <class W>
  static void write(W& w, const report::Present& v) {
    w.boolean(v.sent);
  }
  template <class R>
  static bool read(R r, report::Present& out) {
    out.sent = true;
    return r.skip();
  }
};

template <>
struct Codec<report::SentTotals> {
  template <class W>
  static void write(W& w, const report::SentTotals& v) {
    Codec<std::vector<report::TotalShape>>::write(w, v.totals);
  }
  template <class R>
  static bool read(R r, report::SentTotals& out) {
    out.sent = true;
    int null = r.take_null();
    if (null < 0) return false;
    if (null == 1) {
      out.totals.clear();
      return true;
    }
    return Codec<std::vector<report::TotalShape>>::read(r, out.totals);
  }
};

}  // namespace velk::core::json

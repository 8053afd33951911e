// Report: the definition of one report as a person designs it, stored in _sys_reports.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/report/layout.hpp"
#include "core/report/report_parts.hpp"

namespace velk::core::report {

// A report's text size: written as an integer when it is a whole number below 10^15 in magnitude
// (12, not 12.0), in the shortest double form otherwise (10.5).
struct TextPoints {
  double value = 0;
  double debug_value() const { return value; }
  bool operator==(const TextPoints&) const = default;
};

// A path read and held with a report for its web page, which no writer ever writes: it compares
// equal to every other, so that the writers, which leave out a member equal to its default,
// always leave it out (and a report read back from what was written equals the report written).
struct HeldPath {
  std::optional<std::string> path;
  const std::optional<std::string>& debug_value() const { return path; }
  bool operator==(const HeldPath&) const { return true; }
};

struct Report {
  std::string name;
  std::string table;
  std::optional<std::string> title;
  Page page;
  Layout layout;
  ReportRecords records;
  bool found_set = false;
  bool every_record = false;
  std::vector<SortBy> sort;
  std::vector<Parameter> parameters;
  std::optional<TextPoints> text_pt;
  std::optional<std::string> web_template;
  HeldPath web_saved_to;  // read and held, never written
  bool operator==(const Report&) const = default;
};
constexpr auto describe(json::For<Report>) {
  return json::record("Report", json::member("name", &Report::name), json::member("table", &Report::table),
                      json::member("title", &Report::title, json::defaulted),
                      json::member("page", &Report::page, json::defaulted), json::member("layout", &Report::layout),
                      json::member("records", &Report::records, json::defaulted),
                      json::member("found_set", &Report::found_set, json::defaulted),
                      json::member("every_record", &Report::every_record, json::defaulted),
                      json::member("sort", &Report::sort, json::defaulted),
                      json::member("parameters", &Report::parameters, json::defaulted),
                      json::member("text_pt", &Report::text_pt, json::defaulted),
                      json::member("web_template", &Report::web_template, json::defaulted),
                      json::member("web_saved_to", &Report::web_saved_to, json::omit_default));
}

}  // namespace velk::core::report

namespace velk::core::json {

template <>
struct Codec<report::TextPoints> {
  template <class W>
  static void write(W& w, const report::TextPoints& v) {
    double x = v.value;
    if (std::isfinite(x) && std::fabs(x) < 1e15 && std::trunc(x) == x) {
      w.i64(static_cast<std::int64_t>(x));  // negative zero is written 0
    } else {
      w.f64(x);  // not finite: null
    }
  }
  template <class R>
  static bool read(R r, report::TextPoints& out) {
    return Codec<double>::read(r, out.value);
  }
};

template <>
struct Codec<report::HeldPath> {
  template <class W>
  static void write(W& w, const report::HeldPath& v) {
    Codec<std::optional<std::string>>::write(w, v.path);
  }
  template <class R>
  static bool read(R r, report::HeldPath& out) {
    return Codec<std::optional<std::string>>::read(r, out.path);
  }
};

}  // namespace velk::core::json

// Shown: how a field's values are displayed (thousands separator, dates as day, month or year).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/json/debug_text.hpp"
#include "core/json/json.hpp"

namespace velk::core::schema {

enum class DateShown : std::uint8_t { year, month_year, day };

// Read leniently: every name but "year" and "month_year" reads as day.
constexpr auto describe(json::For<DateShown>) {
  return json::names<DateShown>("DateShown", "year", "month_year", "day").otherwise(DateShown::day);
}

struct Shown {
  bool separator = true;
  DateShown date = DateShown::day;
  bool operator==(const Shown&) const = default;
  // The plain display, which writers leave out and stored types do not carry.
  bool is_default() const { return *this == Shown{}; }
};

namespace shown_detail {
inline constexpr auto members = json::Pack{json::member("separator", &Shown::separator, json::defaulted),
                                           json::member("date", &Shown::date, json::defaulted)};
}

}  // namespace velk::core::schema

namespace velk::core::json {

// Only the settings that differ from the plain display are written: {}, {"separator":false},
// {"date":"year"}, {"separator":false,"date":"month_year"}.
template <>
struct Codec<schema::Shown> {
  template <class W>
  static void write(W& w, const schema::Shown& v) {
    w.begin_object();
    if (!v.separator) {
      w.key("separator");
      w.boolean(false);
    }
    if (v.date != schema::DateShown::day) {
      w.key("date");
      Codec<schema::DateShown>::write(w, v.date);
    }
    w.end_object();
  }
  template <class R>
  static bool read(R r, schema::Shown& out) {
    return read_fields(r, out, schema::shown_detail::members, Expect{"struct ", "Shown"}, true);
  }
};

template <>
struct DebugText<schema::Shown> {
  static void append(std::string& out, const schema::Shown& v) {
    debug_members(out, "Shown", v, schema::shown_detail::members);
  }
};

}  // namespace velk::core::json

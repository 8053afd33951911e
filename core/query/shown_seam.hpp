// Shown for the query column: the field records' own where it is in the tree, else a stand-in of
// the same shape and JSON form (only the settings that differ from the plain display are written).
#pragma once

#if __has_include("core/schema/shown.hpp")
#include "core/schema/shown.hpp"
#else
#include <cstdint>
#include <tuple>

#include "core/json/json.hpp"

namespace velk::core {

enum class DateShown : std::uint8_t { year, month_year, day };
constexpr auto describe(json::For<DateShown>) {
  return json::names<DateShown>("DateShown", "year", "month_year", "day").otherwise(DateShown::day);
}

struct Shown {
  bool separator = true;
  DateShown date = DateShown::day;
  bool operator==(const Shown&) const = default;
  bool is_default() const { return *this == Shown{}; }
};

namespace shown_detail {
inline constexpr auto members = std::tuple{json::member("separator", &Shown::separator, json::defaulted),
                                           json::member("date", &Shown::date, json::defaulted)};
}

}  // namespace velk::core

namespace velk::core::json {

template <>
struct Codec<Shown> {
  template <class W>
  static void write(W& w, const Shown& v) {
    w.begin_object();
    if (!v.separator) {
      w.key("separator");
      w.boolean(false);
    }
    if (v.date != DateShown::day) {
      w.key("date");
      Codec<DateShown>::write(w, v.date);
    }
    w.end_object();
  }
  template <class R>
  static bool read(R r, Shown& out) {
    return read_fields(r, out, shown_detail::members, Expect{"struct ", "Shown"}, true);
  }
};

}  // namespace velk::core::json
#endif

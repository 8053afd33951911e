// Total, Summary and SortBy for the query records: the report records' own where they are in the
// tree, else stand-ins of the same shape and JSON form.
#pragma once

#if __has_include("core/report/report_parts.hpp")
#include "core/report/report_parts.hpp"
#else
#include <cstdint>
#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/protocol/engine_state.hpp"

namespace velk::core {

enum class Summary : std::uint8_t { count, sum, average, least, greatest };
constexpr auto describe(json::For<Summary>) {
  return json::names<Summary>("Summary", "count", "sum", "average", "least", "greatest");
}

struct SortBy {
  std::string field;
  bool descending = false;
  bool operator==(const SortBy&) const = default;
};
constexpr auto describe(json::For<SortBy>) {
  return json::record("SortBy", json::member("field", &SortBy::field),
                      json::member("descending", &SortBy::descending, json::defaulted));
}

struct Total {
  std::string field;
  Summary summary = Summary::count;
  std::optional<std::string> label{};  // written as null when absent
  std::optional<Shade> shade{};        // left out when absent
  bool operator==(const Total&) const = default;
};
constexpr auto describe(json::For<Total>) {
  return json::record("Total", json::member("field", &Total::field), json::member("summary", &Total::summary),
                      json::member("label", &Total::label, json::defaulted),
                      json::member("shade", &Total::shade, json::omit_default));
}

}  // namespace velk::core
#endif

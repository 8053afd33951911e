// QueryRun, QueryColumn and QueryUsage: what the engine answers about a worksheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/design/form_usage.hpp"
#include "core/json/json.hpp"
#include "core/report/report_parts.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::query {

struct QueryColumn {
  std::string label;
  FieldType field_type;
  std::optional<Summary> summary{};  // none: not a total; written as null
  Shown shown{};                     // left out when it is the plain display
  bool operator==(const QueryColumn&) const = default;
};

// At most the first 1,000 rows; `truncated` when more came out.
struct QueryRun {
  std::vector<QueryColumn> columns{};
  std::vector<std::vector<Value>> rows{};
  bool truncated = false;
  bool operator==(const QueryRun&) const = default;
};

// The forms whose buttons open a saved query.
struct QueryUsage {
  std::vector<FormOnTable> forms{};
  bool operator==(const QueryUsage&) const = default;
};

constexpr auto describe(json::For<QueryColumn>) {
  namespace j = json;
  return j::record("QueryColumn", j::member("label", &QueryColumn::label),
                   j::member("field_type", &QueryColumn::field_type),
                   j::member("summary", &QueryColumn::summary, j::defaulted),
                   j::member("shown", &QueryColumn::shown, j::omit_default));
}

constexpr auto describe(json::For<QueryRun>) {
  namespace j = json;
  return j::record("QueryRun", j::member("columns", &QueryRun::columns), j::member("rows", &QueryRun::rows),
                   j::member("truncated", &QueryRun::truncated));
}

constexpr auto describe(json::For<QueryUsage>) {
  return json::record("QueryUsage", json::member("forms", &QueryUsage::forms, json::defaulted));
}

}  // namespace velk::core::query

// The field definitions a crosstab layout or a report's columns name.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/report/report_parts.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

// The key of a related field: the relationship's name and the field's ident joined by U+0001.
std::string related_field_key(std::string_view via, std::string_view field);

using RelatedFields = std::map<std::string, FieldDef, std::less<>>;

// Each ident was checked by the caller; one that names no field all the same (a definition
// changed underneath) stops the request with an error rather than the program.

// The first field (when given), then each further one, in order.
velk::Expected<std::vector<FieldDef>, CoreError> crosstab_level_fields(const std::optional<std::string>& first,
                                                                       std::span<const std::string> further,
                                                                       std::span<const FieldDef> fields);

// The field of each figure, in figure order.
velk::Expected<std::vector<FieldDef>, CoreError> figure_fields(std::span<const Total> figures,
                                                               std::span<const FieldDef> fields);

// The report table's field of each column, or for a column through a relationship the related
// field of that relationship.
velk::Expected<std::vector<FieldDef>, CoreError> report_column_fields(std::span<const ReportColumn> columns,
                                                                      std::span<const FieldDef> fields,
                                                                      const RelatedFields& related);

}  // namespace velk::core::report

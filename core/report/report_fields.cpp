// The field definitions a crosstab layout or a report's columns name.
#include "core/report/report_fields.hpp"

#include <fmt/format.h>

namespace velk::core::report {
namespace {

velk::Expected<FieldDef, CoreError> field_of(std::string_view ident, std::span<const FieldDef> fields) {
  for (const FieldDef& f : fields) {
    if (f.ident == ident) return f;
  }
  return std::unexpected(CoreError::invalid(fmt::format("no field '{}'", ident)));
}

}  // namespace

std::string related_field_key(std::string_view via, std::string_view field) {
  std::string key(via);
  key += '\x01';
  key += field;
  return key;
}

velk::Expected<std::vector<FieldDef>, CoreError> crosstab_level_fields(const std::optional<std::string>& first,
                                                                       std::span<const std::string> further,
                                                                       std::span<const FieldDef> fields) {
  std::vector<FieldDef> out;
  out.reserve(further.size() + 1);
  if (first) {
    auto f = field_of(*first, fields);
    if (!f) return std::unexpected(f.error());
    out.push_back(std::move(*f));
  }
  for (const std::string& ident : further) {
    auto f = field_of(ident, fields);
    if (!f) return std::unexpected(f.error());
    out.push_back(std::move(*f));
  }
  return out;
}

velk::Expected<std::vector<FieldDef>, CoreError> figure_fields(std::span<const Total> figures,
                                                               std::span<const FieldDef> fields) {
  std::vector<FieldDef> out;
  out.reserve(figures.size());
  for (const Total& t : figures) {
    auto f = field_of(t.field, fields);
    if (!f) return std::unexpected(f.error());
    out.push_back(std::move(*f));
  }
  return out;
}

velk::Expected<std::vector<FieldDef>, CoreError> report_column_fields(std::span<const ReportColumn> columns,
                                                                      std::span<const FieldDef> fields,
                                                                      const RelatedFields& related) {
  std::vector<FieldDef> out;
  out.reserve(columns.size());
  for (const ReportColumn& c : columns) {
    if (!c.via) {
      auto f = field_of(c.field, fields);
      if (!f) return std::unexpected(f.error());
      out.push_back(std::move(*f));
      continue;
    }
    const auto found = related.find(related_field_key(*c.via, c.field));
    if (found == related.end()) {
      return std::unexpected(CoreError::invalid(fmt::format("no field '{}' through '{}'", c.field, *c.via)));
    }
    out.push_back(found->second);
  }
  return out;
}

}  // namespace velk::core::report

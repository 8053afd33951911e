// Per-entry look-ups over lists of names and copies of lists with one entry changed.
#include "core/schema/names/name_lookups.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/row_readers.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/value/convert/convert.hpp"

namespace velk::core::schema {
namespace {

// The record id column every user table has; it is not among the field definitions.
constexpr std::string_view id_column = system_columns[0];

const FieldDef* field_with(std::string_view ident, std::span<const FieldDef> fields) {
  for (const FieldDef& f : fields) {
    if (f.ident == ident) return &f;
  }
  return nullptr;
}

}  // namespace

std::string display_name_of(std::string_view ident, std::span<const FieldDef> fields) {
  const FieldDef* f = field_with(ident, fields);
  return f != nullptr ? f->display_name : std::string(ident);
}

std::vector<std::string> display_names_of(std::span<const std::string> idents, std::span<const FieldDef> fields) {
  std::vector<std::string> names;
  names.reserve(idents.size());
  for (const std::string& ident : idents) names.push_back(display_name_of(ident, fields));
  return names;
}

std::vector<std::string> side_field_names(std::span<const std::string> idents, std::span<const FieldDef> fields) {
  std::vector<std::string> names;
  names.reserve(idents.size());
  for (const std::string& ident : idents) {
    names.push_back(ident == id_column ? std::string("Record number") : display_name_of(ident, fields));
  }
  return names;
}

velk::Expected<std::vector<FieldType>, CoreError> column_types(std::span<const std::string> names,
                                                               std::span<const FieldDef> fields) {
  std::vector<FieldType> types;
  types.reserve(names.size());
  for (const std::string& name : names) {
    if (name == id_column) {
      types.emplace_back(field_type::Integer{});
      continue;
    }
    const FieldDef* f = field_with(name, fields);
    if (f == nullptr) return std::unexpected(CoreError::invalid(fmt::format("no field '{}'", name)));
    types.push_back(f->field_type);
  }
  return types;
}

velk::Expected<std::vector<Value>, CoreError> row_values(const Statement& row, int first,
                                                         std::span<const FieldType> types) {
  std::vector<Value> values;
  values.reserve(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    // The statement layer refuses a column past the row and text that is not UTF-8.
    auto stored = read_stored_value(row, first + static_cast<int>(i));
    if (!stored) return std::unexpected(CoreError(stored.error()));
    values.push_back(value_from_column(types[i], *stored));
  }
  return values;
}

std::vector<FieldDef> fields_after_change(std::span<const FieldDef> fields, std::string_view ident) {
  std::vector<FieldDef> copy(fields.begin(), fields.end());
  for (FieldDef& f : copy) {
    if (f.ident != ident) continue;
    f.formula.reset();
    f.calculated = false;
    f.summarises = false;
  }
  return copy;
}

std::vector<std::uint64_t> zero_positions(std::optional<std::uint8_t> first, std::span<const std::uint8_t> list,
                                          const std::optional<std::vector<std::uint8_t>>& second,
                                          std::span<const std::uint8_t> last) {
  std::vector<std::uint64_t> out;
  std::uint64_t at = 0;
  const auto walk = [&](std::span<const std::uint8_t> flags) {
    for (const std::uint8_t flag : flags) {
      if (flag == 0) out.push_back(at);
      ++at;
    }
  };
  if (first) walk(std::span<const std::uint8_t>(&*first, 1));
  walk(list);
  if (second) walk(*second);
  walk(last);
  return out;
}

}  // namespace velk::core::schema

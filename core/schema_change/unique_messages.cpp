// The listed items of the refusals to make values unique.
#include "core/schema_change/unique_messages.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/column_errors.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {

velk::Expected<std::vector<FieldType>, CoreError> rule_field_types(std::span<const Identifier> idents,
                                                                   std::span<const FieldDef> fields) {
  std::vector<FieldType> types;
  types.reserve(idents.size());
  for (const Identifier& ident : idents) {
    const FieldDef* found = nullptr;
    for (const FieldDef& f : fields) {
      if (f.ident == ident) {
        found = &f;
        break;
      }
    }
    if (found == nullptr) return std::unexpected(CoreError::invalid(fmt::format("no field '{}'", ident)));
    types.push_back(found->field_type);
  }
  return types;
}

velk::Expected<std::vector<std::string>, CoreError> clash_value_texts(const Statement& row,
                                                                      std::span<const FieldType> types) {
  std::vector<std::string> texts;
  texts.reserve(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    const int column = static_cast<int>(i);
    if (column >= row.column_count()) return std::unexpected(CoreError(column_out_of_range(column)));
    const Value value = value_from_column(types[i], stored_value(row, column));
    texts.push_back(value.is_null() ? std::string() : value_text(value));
  }
  return texts;
}

std::vector<SaidItem> unique_pair_items(std::span<const std::string> field_names, std::span<const std::string> values) {
  std::vector<SaidItem> items;
  const std::size_t n = std::min(field_names.size(), values.size());
  items.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& field = field_names[i];
    const std::string& value = values[i];
    if (value.empty()) {
      items.push_back({field + " empty", said("unique.pairEmpty", {{"field", field}})});
    } else {
      items.push_back(
          {fmt::format("{} '{}'", field, value), said("unique.pair", {{"field", field}, {"value", value}})});
    }
  }
  return items;
}

std::vector<SaidItem> unique_repeat_items(std::span<const Repeat> repeats) {
  std::vector<SaidItem> items;
  items.reserve(repeats.size());
  for (const Repeat& r : repeats) {
    const std::string count = std::to_string(r.count);
    items.push_back({fmt::format("'{}' on {} records", r.value, count),
                     said("unique.repeatsOn", {{"value", r.value}, {"count", count}})});
  }
  return items;
}

}  // namespace velk::core::schema_change

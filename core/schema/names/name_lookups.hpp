// Per-entry look-ups over lists of names (display names, types, stored values) and copies of
// lists with one entry changed; each keeps its input's order and changes nothing it is given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::schema {

// The display name of the field with that ident, or the ident itself.
std::string display_name_of(std::string_view ident, std::span<const FieldDef> fields);

std::vector<std::string> display_names_of(std::span<const std::string> idents, std::span<const FieldDef> fields);

// As display_names_of, except that the record id column is "Record number" whatever the fields.
std::vector<std::string> side_field_names(std::span<const std::string> idents, std::span<const FieldDef> fields);

// The type to read each column with: the record id is a whole number; a name with no field
// refuses the whole list.
velk::Expected<std::vector<FieldType>, CoreError> column_types(std::span<const std::string> names,
                                                               std::span<const FieldDef> fields);

// The value registered under each name, or none.
template <class V, class Compare>
std::vector<std::optional<V>> registered_values(std::span<const std::string> names,
                                                const std::map<std::string, V, Compare>& registered) {
  std::vector<std::optional<V>> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    const auto found = registered.find(name);
    out.push_back(found == registered.end() ? std::nullopt : std::optional<V>(found->second));
  }
  return out;
}

// The row's values from `first` on, each read with the type at the same place.
velk::Expected<std::vector<Value>, CoreError> row_values(const Statement& row, int first,
                                                         std::span<const FieldType> types);

// A copy of the fields in which the one being changed has no formula and is neither calculated
// nor a summary.
std::vector<FieldDef> fields_after_change(std::span<const FieldDef> fields, std::string_view ident);

// Every entry of the lists, list after list, each distinct entry once at its first place.
template <class T>
std::vector<T> distinct_entries(std::span<const std::vector<T>> lists) {
  std::vector<T> out;
  std::set<T> seen;
  for (const std::vector<T>& list : lists) {
    for (const T& entry : list) {
      if (seen.insert(entry).second) out.push_back(entry);
    }
  }
  return out;
}

// The positions, counted over the whole chain, of its zero flags; an absent part takes no place.
std::vector<std::uint64_t> zero_positions(std::optional<std::uint8_t> first, std::span<const std::uint8_t> list,
                                          const std::optional<std::vector<std::uint8_t>>& second,
                                          std::span<const std::uint8_t> last);

}  // namespace velk::core::schema

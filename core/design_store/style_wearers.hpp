// Who wears a text style: forms, certificate reports and field highlights, described in words
// and as messages, and the refusal of deleting a style that is still worn.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/item.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::design_store {

namespace wearer {
struct Design {  // a form or certificate as a whole: its text items, or a damaged definition
  std::string name;
};
struct Fields {  // the field items of one design, by their labels
  std::string design;
  std::vector<std::string> fields;
  bool certificate = false;
};
struct Highlight {  // the display names of a table and its field
  std::string table;
  std::string field;
};
}  // namespace wearer
using StyleWearer = std::variant<wearer::Design, wearer::Fields, wearer::Highlight>;

// The text `"style_name":` or `"style":` would be followed by in a stored design wearing `name`:
// written by the same writer as the designs, so quotes, backslashes and control characters match.
std::string json_string(std::string_view name);

// Forms by name, then certificates, then highlights by table and field; names compared exactly.
velk::Expected<std::vector<StyleWearer>, CoreError> style_wearers(const Connection& db, std::string_view name);

Said wearer_said(const StyleWearer& wearer);
std::string wearer_text(const StyleWearer& wearer);

// `style.inUse` naming up to eight wearers, `style.inUseMore` counting the rest.
CoreError in_use_refusal(const std::vector<StyleWearer>& wearers, std::string_view name);

// Display names of fields by table, each table read once per scan.
using FieldNames = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// How messages name a field item: "relationship › far field", or the field's display name in
// its table, or its ident when neither is found.
velk::Expected<std::string, CoreError> field_item_label(const Connection& db, const item::Field& field,
                                                        std::string_view table, FieldNames& names);

}  // namespace velk::core::design_store

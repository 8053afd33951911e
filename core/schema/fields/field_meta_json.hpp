// The stored JSON of a field's metadata row: its type with the display format, its rules, its highlights.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/rules/rule.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// The display format reduced to the settings that suit the type: no separator only for an
// integer, a number or a decimal without currency; a date other than day only for a date.
Shown shown_for_type(const FieldType& type, const Shown& shown);

// `type_json`: the type's compact text, with a further key "shown" after the type's own keys when
// the reduced display format is not the plain one.
std::string field_type_to_stored(const FieldType& type, const Shown& shown);
// The type from `type_json`; only white space may follow, and a kind is named, never numbered.
json::Result<FieldType> field_type_from_stored(std::string_view type_json);
// The display format from `type_json`: only its "shown" counts; anything unreadable is the default.
Shown shown_from_stored(std::string_view type_json);

// `rules` and `formatting`: a compact JSON array, or NULL (none) for an empty list.
std::optional<std::string> rules_to_json(const std::vector<Rule>& rules);
std::optional<std::string> highlights_to_json(const std::vector<Highlight>& highlights);
// A stored list that does not read, for any reason, loads as no rules or no highlights.
std::vector<Rule> rules_from_stored(std::optional<std::string_view> text);
std::vector<Highlight> highlights_from_stored(std::optional<std::string_view> text);

}  // namespace velk::core::schema

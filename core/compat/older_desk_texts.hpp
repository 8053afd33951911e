// The texts an older desk is sent in place of newer parts, and reads back when it saves: a wire
// format, compared byte for byte, so every one of them is built here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/system_tables/counter.hpp"
#include "core/schema/fields/field_default.hpp"

namespace velk::core::compat::older_texts {

// Between a relationship's name and its field's name in a related-field note: space, U+203A, space.
inline constexpr std::string_view related_separator = " \u203A ";
inline constexpr std::string_view related_needs_170 = " (needs Velkora 1.7.0)";
inline constexpr std::string_view related_needs_172 = " (needs Velkora 1.7.2)";
inline constexpr std::string_view counter_marker = "(set in Velkora 1.7.4)";

// "Orders › Amount (needs Velkora 1.7.0)".
std::string related_field_note(std::string_view relationship, std::string_view field, std::string_view suffix);
// A text item that stands for a field reached through `relationship`: its text starts with the
// name and the separator, ends with a suffix, and has more than white space between.
bool is_related_note_of(std::string_view text, std::string_view relationship);

// "numbered from INV0001, counting up by 1 (set in Velkora 1.7.4)".
std::string counter_note(const Counter& counter);
// "the next number: INV0001, INV0002, … (set in Velkora 1.7.4)".
std::string counter_next_numbers(const Counter& counter);
// True when the default is the expression of one of the two texts above for this counter.
bool is_counter_description(const Counter& counter, const std::optional<FieldDefault>& value);

// A text literal of the formula language: the text in double quotes, each double quote doubled.
std::string formula_text_literal(std::string_view text);

// The notes of the placeholder steps a desk before 1.7.0 is sent for steps it cannot run.
std::string find_again_note();
std::string open_table_note(std::string_view table_name, const std::optional<std::string>& form,
                            const std::optional<std::string>& find, const std::optional<std::string>& app);
// Whether a formula is, or looks like, the placeholder of an open_table step: a text literal
// whose text has the open_table note's fixed beginning and ending around something.
bool is_open_table_placeholder(std::string_view formula);

}  // namespace velk::core::compat::older_texts

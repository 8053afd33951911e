// Match keys and update cells: when a file row and a record count as the same, and what a row changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/reading/row.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/value.hpp"
#include "import/plan/table_plan.hpp"
#include "import/source/source_rows.hpp"

namespace velk::import {

// The compare form of one value. A number keeps its 64 bits as hexadecimal text and a boolean
// "1" or "0", so that every kind compares and hashes by its kind and one text.
struct KeyPart {
  enum class Kind : std::uint8_t { text, decimal, number, boolean };
  Kind kind = Kind::text;
  std::string text;
  bool operator==(const KeyPart&) const = default;
};

using MatchKey = std::vector<KeyPart>;

struct MatchKeyHash {
  std::size_t operator()(const MatchKey& key) const;
};

// Two hashes of a key that share no steps, so that keys sharing one are told apart by the other:
// an update looks records up by the first and counts the rows met by both.
struct KeyHashes {
  std::uint64_t (*lookup)(const MatchKey&);
  std::uint64_t (*check)(const MatchKey&);
};
std::uint64_t key_lookup_hash(const MatchKey& key);  // MatchKeyHash's
std::uint64_t key_check_hash(const MatchKey& key);   // 64-bit FNV-1a over each part's kind, length and text
inline constexpr KeyHashes key_hashes{key_lookup_hash, key_check_hash};

// 007.50 gives 7.5, -0.00 gives 0, .25 gives 0.25; a text without digits gives 0.
std::string canonical_decimal(std::string_view text);

// None for null and for a text that is empty or white space only; texts stay untrimmed.
std::optional<KeyPart> value_key_part(const core::value::Value& value, const core::schema::FieldDef& field);
// As value_key_part, with a text part trimmed of white space at both ends.
std::optional<KeyPart> match_key_part(const core::value::Value& value, const core::schema::FieldDef& field);

// The key of a row or record: the value at each position, read with its match field. None when a
// position is past the values or a value has no part.
std::optional<MatchKey> match_key(const std::vector<core::value::Value>& values,
                                  const std::vector<std::size_t>& positions,
                                  const std::vector<core::schema::FieldDef>& fields);

// One column of the file that an update may write into the record it matches.
struct UpdateCell {
  core::schema::FieldDef field;
  std::size_t column = 0;
  bool in_records = false;
  std::size_t record_column = 0;
};

// Every column that fills a field, except the columns matched on, in column order.
std::vector<UpdateCell> update_cells(const TablePlan& plan, const std::vector<std::size_t>& match_columns,
                                     const std::vector<std::string>& record_columns);

// Whether the row's cell would change the record. An empty cell changes something only when empty
// cells clear, and never when it is empty because its value could not be read.
bool cell_changes(const SourceRows& rows, std::size_t row, const core::data::Row& record, const UpdateCell& cell,
                  bool empty_clears);

}  // namespace velk::import

// RowEdit and CommitOutcome: a person's changes to one table's records, and what came of them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/value/value.hpp"

namespace velk::core {

// Field ident to new value, ordered by ident byte by byte (how `values` is written).
using FieldValues = std::map<std::string, Value>;

namespace row_edit {
struct Insert {
  FieldValues values;
  bool operator==(const Insert&) const = default;
};
// An update or delete applies only while the record's `_version` still equals `version`.
struct Update {
  std::int64_t id = 0;
  std::int64_t version = 0;
  FieldValues values;  // only the fields named here change
  bool operator==(const Update&) const = default;
};
struct Delete {
  std::int64_t id = 0;
  std::int64_t version = 0;
  bool operator==(const Delete&) const = default;
};
}  // namespace row_edit

using RowEdit = std::variant<row_edit::Insert, row_edit::Update, row_edit::Delete>;

inline constexpr std::array<std::string_view, 3> row_edit_names{"insert", "update", "delete"};

struct CommitOutcome {
  std::vector<std::int64_t> inserted;  // one id per insert edit, in edit order
  std::uint64_t updated = 0;
  std::uint64_t deleted = 0;
  bool operator==(const CommitOutcome&) const = default;
};

}  // namespace velk::core

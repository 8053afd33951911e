// RowEdit and CommitOutcome: a person's changes to one table's records, and what came of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::data {

// Field ident to new value, ordered by ident byte by byte (the order `values` is written in); a
// field given twice keeps the later value.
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

struct RowEdit : std::variant<row_edit::Insert, row_edit::Update, row_edit::Delete> {
  using variant::variant;
};

constexpr auto describe(json::For<RowEdit>) {
  using namespace row_edit;
  using json::alt;
  using json::member;
  return json::internally_tagged<RowEdit>(
      "RowEdit", "edit", alt<Insert>("insert", member("values", &Insert::values)),
      alt<Update>("update", member("id", &Update::id), member("version", &Update::version),
                  member("values", &Update::values)),
      alt<Delete>("delete", member("id", &Delete::id), member("version", &Delete::version)));
}

struct CommitOutcome {
  std::vector<std::int64_t> inserted;  // one id per insert edit, in edit order
  std::uint64_t updated = 0;
  std::uint64_t deleted = 0;
  bool operator==(const CommitOutcome&) const = default;
};

constexpr auto describe(json::For<CommitOutcome>) {
  return json::record("CommitOutcome", json::member("inserted", &CommitOutcome::inserted),
                      json::member("updated", &CommitOutcome::updated, json::usize),
                      json::member("deleted", &CommitOutcome::deleted, json::usize));
}

}  // namespace velk::core::data

// The version and stamps of a record as a caller whose roles hide some of its table's fields sees
// them. A change of fields only hidden from him leaves them where they were, so that he learns
// nothing of it and his save at the version he read still lands (on the record's true version).
//
// _sys_shown_versions holds, for a table, a sight key (the fields one sight hides) and a record,
// the version and stamps that sight was last shown and the true version they stand for. They are
// shown only while the record is still at that true version; a row left behind by a change the
// sight does see, by a type change or by another set of hidden fields no longer matches, and the
// caller is shown the true version: a small leak where the evidence is gone, never a change lost.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/reading/row.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The key of a set of hidden fields: their idents in byte order, one a line; empty when none is
// hidden, and a caller who sees every field never reads the table.
std::string sight_key(const std::set<std::string>& hidden);

// One set of hidden fields some account's roles give it on the table, with its key.
struct ShownSight {
  std::string key;
  std::set<std::string> hidden;
  bool operator==(const ShownSight&) const = default;
};

// The sights in use on the table, each once; a caller who sees every field has none.
using ShownSights = std::vector<ShownSight>;

// Puts the version and stamps shown to `key` over the rows read at their true versions, with one
// lookup for them all. Nothing is read for an empty key or no rows.
velk::Expected<void, CoreError> show_versions(const Connection& db, std::string_view table, std::string_view key,
                                              std::vector<Row>& rows, KeptStatements* kept = nullptr);

// The same over a page's rows; a page whose rows were laid out as text already is read back first.
velk::Expected<void, CoreError> show_page_versions(const Connection& db, std::string_view table, std::string_view key,
                                                   RowPage& page, KeptStatements* kept = nullptr);

// The record's true version when `shown` is the version `key` is shown of it now; none when it is
// not (a version older than a change the sight sees, or no row).
velk::Expected<std::optional<std::int64_t>, CoreError> true_version_shown_as(const Connection& db,
                                                                             std::string_view table,
                                                                             std::string_view key, std::int64_t id,
                                                                             std::int64_t shown,
                                                                             KeptStatements* kept = nullptr);

// Whether the file lacks _sys_shown_versions (a file of an earlier release, or opened to read only).
velk::Expected<bool, CoreError> no_shown_table(const Connection& db);

// A statement over _sys_shown_versions, or none where no change has made the table yet.
velk::Expected<std::optional<LentStatement>, CoreError> lend_over_shown(const Connection& db, std::string_view sql,
                                                                        KeptStatements* kept);

// Nothing, where `failure` of a statement over the table came of its not being there; else the failure.
velk::Expected<void, CoreError> none_if_no_table(const Connection& db, const SqliteError& failure);

}  // namespace velk::core::data

// Keeping the versions shown to each sight of a table as its records change
// (core/data/reading/shown_versions.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/reading/shown_versions.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// Makes the table of shown versions in a file opened for writing where a role hides a field, before
// it serves a request, so that no commit of records changes the schema under the designs and
// readings kept; a file where none is hidden gets it only at its first change of hidden fields
// alone (a role given hidden fields later, or the addresses of mail hidden with its customers).
void make_shown_table_where_fields_are_hidden(const Connection& db);

// The sights that hide every one of `changed`: a change of those fields alone is not theirs to see.
std::vector<const ShownSight*> sights_hiding(const ShownSights& sights, const std::vector<std::string>& changed);

// Before record `id` of `table` is written once (its version raised by one), for each sight of
// `hiding`: where its row stands for the record's version now, the version and stamps shown stay and
// now stand for the next; otherwise the record's own version and stamps before the change are what
// it is shown. With `version`, a record at another one is left alone (the write finds it stale).
// `audit` tells whether the table keeps its stamps. The table of shown versions is made if need be.
velk::Expected<void, CoreError> keep_shown_before_write(const Connection& db, std::string_view table, bool audit,
                                                        const std::vector<const ShownSight*>& hiding, std::int64_t id,
                                                        std::optional<std::int64_t> version,
                                                        KeptStatements* kept = nullptr);

// After that write, every other sight whose row stood for the version before sees this change: its
// version shown moves on by one with the record's, and its stamps are the change's. A row that
// stood for nothing stays so, and its sight is shown the true version.
velk::Expected<void, CoreError> move_shown_after_write(const Connection& db, std::string_view table, bool audit,
                                                       std::int64_t id, KeptStatements* kept = nullptr);

}  // namespace velk::core::data

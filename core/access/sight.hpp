// A caller's sight of one table: the row filter and the fields their roles hide or keep read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::access {

struct Sight {
  std::optional<std::string> row_filter;
  std::set<std::string> hidden;
  std::set<std::string> read_only;
  bool operator==(const Sight&) const = default;
};

// A role's record filter is kept as written, in the formula language over the table's field
// names; what reaches SQL is the condition it compiles to for the table as it is now, or the
// reason it no longer compiles to a yes-or-no test of that table.
using FilterToSql =
    std::function<velk::Expected<std::string, CoreError>(std::string_view table, std::string_view filter)>;

// A field of a table that shows a figure worked out over the records of other tables, with the
// tables it summarises over, in the order its formula names them. A summary field whose formula no
// longer compiles is not listed: it shows nothing.
struct SummaryField {
  std::string ident;
  std::vector<std::string> over;
  bool operator==(const SummaryField&) const = default;
};
using SummaryFields = std::function<velk::Expected<std::vector<SummaryField>, CoreError>(std::string_view table)>;

// A field of a table worked out by a formula (calculated or summarising), with the table's own
// fields the formula reads, a summary's join fields among them. A formula that no longer compiles
// lists the fields it names; one that cannot even be read lists none and `unread` is set.
struct WorkedOutReads {
  std::string ident;
  std::vector<std::string> reads;
  bool unread = false;
  bool operator==(const WorkedOutReads&) const = default;
};
using FormulaFieldReads = std::function<velk::Expected<std::vector<WorkedOutReads>, CoreError>(std::string_view table)>;

// What working out a sight needs of the formula language and the table definitions above this layer.
struct SightReaders {
  FilterToSql to_sql;
  SummaryFields summaries;
  FormulaFieldReads formula_reads;
  KeptStatements* kept = nullptr;  // the statements kept on the connection between requests, if any
};

// An administrator, and a role granting the table without limits, see everything. A field is
// hidden (read-only) only when every role that grants reading the table hides it (keeps it
// read-only or hides it); a row filter applies only when every such role has one, and
// `row_filter` holds the SQL its filters compiled to. A stored filter that no longer compiles
// refuses the sight (sight.filterBroken) rather than widening or narrowing it silently. A summary
// field is hidden unless the user sees every table it summarises whole. `depth` counts the
// summary checks that led here (0 for a request); past 3 every summary field is hidden, which
// also ends tables whose summaries reach one another in a circle. A field worked out from a field
// the user does not see (directly, or through another such field) is hidden with it: its values
// would tell the hidden ones.
velk::Expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table,
                                            const SightReaders& readers, unsigned depth = 0);

// Adds to `sight.hidden` each summary field of the table over a table the user does not see whole.
velk::Expected<void, CoreError> hide_unseen_summaries(const Connection& db, std::int64_t user_id,
                                                      std::string_view table, const SightReaders& readers, Sight& sight,
                                                      unsigned depth);

// Adds to `sight.hidden` each worked-out field of the table that reads a field hidden already,
// until none is left to add.
velk::Expected<void, CoreError> hide_formulas_over_hidden(std::string_view table, const SightReaders& readers,
                                                          Sight& sight);

}  // namespace velk::core::access

// IdWell: the highest record id a table has handed out, so that no id is ever given twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// Read inside an edit's transaction, moved by its inserts, stored before it commits.
class IdWell {
 public:
  // The larger of the stored last_id and the largest id in the table.
  // With `kept`, its statement is the one kept on the connection between requests.
  static velk::Expected<IdWell, CoreError> read(const Connection& db, std::string_view table,
                                                KeptStatements* kept = nullptr);

  // The id for a new record. Refused past 2^53 - 1, which the page could not hold exactly.
  velk::Expected<std::int64_t, CoreError> take_next();

  // A deleted record put back under its old id.
  void put_back(std::int64_t id);

  // Raises last_id to the mark (never lowers it); writes nothing when the mark has not moved.
  velk::Expected<void, CoreError> store(const Connection& db, KeptStatements* kept = nullptr) const;
  // Raises last_id to the mark even when it has not moved here: ids of records never counted
  // (loaded from elsewhere, then deleted) are not given out again either.
  velk::Expected<void, CoreError> store_always(const Connection& db, KeptStatements* kept = nullptr) const;

  std::int64_t high() const { return high_; }

 private:
  IdWell(std::string table, std::int64_t high) : table_(std::move(table)), high_(high) {}
  std::string table_;
  std::int64_t high_ = 0;
  bool dirty_ = false;
};

}  // namespace velk::core::schema

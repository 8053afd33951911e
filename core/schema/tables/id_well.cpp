// Reading, moving and storing a table's record id mark.
#include "core/schema/tables/id_well.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::schema {

velk::Expected<IdWell, CoreError> IdWell::read(const Connection& db, std::string_view table, KeptStatements* kept) {
  auto high = first_int64_kept(
      db, kept,
      fmt::format("SELECT max(coalesce((SELECT last_id FROM _sys_table_meta WHERE table_ident = ?1), 0), "
                  "coalesce((SELECT max({}) FROM {}), 0))",
                  quote_ident("_id"), quote_ident(table)),
      std::string(table));
  if (!high) return std::unexpected(CoreError(high.error()));
  return IdWell(std::string(table), high->value_or(0));
}

velk::Expected<std::int64_t, CoreError> IdWell::take_next() {
  if (high_ >= exact_integer_limit) {
    return std::unexpected(
        refusal(fmt::format("'{}' has given out every record id it can; no record can be added to it", table_),
                said("records.idsExhausted", {{"table", table_}})));
  }
  dirty_ = true;
  return ++high_;
}

void IdWell::put_back(std::int64_t id) {
  if (id <= high_) return;
  high_ = id;
  dirty_ = true;
}

velk::Expected<void, CoreError> IdWell::store(const Connection& db, KeptStatements* kept) const {
  if (!dirty_) return {};
  return store_always(db, kept);
}

velk::Expected<void, CoreError> IdWell::store_always(const Connection& db, KeptStatements* kept) const {
  auto stmt = prepare_kept(db, "UPDATE _sys_table_meta SET last_id = max(last_id, ?2) WHERE table_ident = ?1", kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind_all(table_, high_);
  if (auto done = (*stmt)->run(); !done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace velk::core::schema

// The largest id read as SQLite's max() over the table's own key, which walks to the key's last
// entry rather than counting the records.
#include "core/data/found_orders/largest_id.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"

namespace velk::core::data {

velk::Expected<std::optional<std::uint64_t>, CoreError> largest_id(const db::Connection& db, db::KeptStatements* kept,
                                                                   std::string_view table) {
  auto largest = db::first_int64_kept(
      db, kept, fmt::format("SELECT max({}) FROM {}", db::quote_ident("_id"), db::quote_ident(table)));
  if (!largest) return std::unexpected(CoreError(largest.error()));
  const std::int64_t most = largest->value_or(0);
  if (most < 0) return std::nullopt;
  return static_cast<std::uint64_t>(most);
}

}  // namespace velk::core::data

// Judging a unique clash by the writer's sight, and its refusal in words that name nothing hidden.
#include "core/data/writing/clash_sight.hpp"

#include <string>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::data {

velk::Expected<bool, CoreError> clash_out_of_sight(const Connection& db, std::string_view table, const Sight& sight,
                                                   const CoreError& error, std::string_view sql, std::int64_t me,
                                                   const std::function<void(Statement&)>& bind) {
  const auto* failure = error.as<errors::Sqlite>();
  constexpr std::string_view unique = "UNIQUE constraint failed: ";
  if (failure == nullptr || !failure->error.message.starts_with(unique)) return false;
  std::string_view rest = std::string_view(failure->error.message).substr(unique.size());
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = trim_white_space(rest.substr(0, comma));
    if (const std::size_t dot = piece.find('.'); dot != std::string_view::npos) piece = piece.substr(dot + 1);
    if (sight.hidden.contains(std::string(piece))) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  if (!sight.row_filter) return false;
  const std::string others = fmt::format("SELECT count(*) FROM {} WHERE {} <> ?1 AND ({})", quote_ident(table),
                                         quote_ident("_id"), *sight.row_filter);
  auto before = db.first_int64(others, me);
  if (!before) return std::unexpected(CoreError(before.error()));
  const std::string_view verb = sql.starts_with("INSERT") ? "INSERT" : "UPDATE";
  auto again = db.prepare(fmt::format("{} OR REPLACE{}", verb, sql.substr(verb.size())));
  if (!again) return std::unexpected(CoreError(again.error()));
  if (auto begun = db.exec("SAVEPOINT velk_clash_sight"); !begun) return std::unexpected(CoreError(begun.error()));
  bind(*again);
  velk::Expected<std::optional<std::int64_t>, SqliteError> after = std::optional<std::int64_t>{};
  if (auto run = again->run(); run) after = db.first_int64(others, me);
  if (auto out = db.exec("ROLLBACK TO velk_clash_sight; RELEASE velk_clash_sight"); !out) {
    return std::unexpected(CoreError(out.error()));
  }
  // A statement that cannot run even so is told as the database told it.
  if (!after || !*after) return false;
  return **after == before->value_or(0);
}

CoreError clash_refusal(std::string_view table_name) {
  const std::string name(table_name);
  return conflict_refusal(
      fmt::format("this record repeats a value that has to be unique in '{}' among records or fields your role "
                  "does not show",
                  name),
      said("sight.uniqueHidden", {{"table", name}}));
}

}  // namespace velk::core::data

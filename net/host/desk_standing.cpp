// The per-request check of a signed-in desk, kept cheap while nothing in the file moves.
#include "net/host/desk_standing.hpp"

#include <fmt/format.h>

#include "core/db/kept_statements.hpp"

namespace velk::net {

DeskStanding desk_standing(core::Engine& engine, std::int64_t device_id, std::int64_t user_id,
                           const std::optional<std::string>& created_at) {
  const auto& db = engine.database.connection;
  core::ReadMemo* memo = engine.read_memo.refresh(db) ? &engine.read_memo : nullptr;
  const std::string key = fmt::format("sharing desk {} {} {}", device_id, user_id, created_at.value_or(""));
  if (memo != nullptr && memo->fact(key) == true) return DeskStanding::holds;

  auto stmt = core::prepare_for_reading(db,
                                        "SELECT (SELECT count(*) FROM _sys_devices WHERE id = ?1 AND revoked = 0), "
                                        "(SELECT created_at FROM _sys_users WHERE id = ?2)",
                                        memo != nullptr ? &memo->statements() : nullptr);
  if (!stmt) return DeskStanding::device_revoked;
  (*stmt)->bind(1, device_id).bind(2, user_id);
  auto row = (*stmt)->step();
  if (!row || !*row || (*stmt)->column_int64(0) == 0) return DeskStanding::device_revoked;
  if ((*stmt)->column_is_null(1)) return DeskStanding::account_gone;
  if (created_at && (*stmt)->column_text(1) != *created_at) return DeskStanding::account_gone;
  if (memo != nullptr) memo->keep_fact(key, true);
  return DeskStanding::holds;
}

}  // namespace velk::net

// Removing kept message files and bytes that no message table owns.
#include "core/mail/kept_originals_prune.hpp"

#include <string_view>

namespace velk::core {
namespace {

std::expected<bool, CoreError> has_table(const Connection& db, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1", name);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

}  // namespace

std::expected<void, CoreError> prune_kept_originals(ChangeRun& run) {
  auto files = has_table(run.db(), "_sys_message_files");
  if (!files) return std::unexpected(files.error());
  if (!*files) return {};
  auto setups = has_table(run.db(), "_sys_messages");
  if (!setups) return std::unexpected(setups.error());
  // Without any setup no table is a message table, so every file row goes.
  if (auto done = run.run(*setups ? "DELETE FROM _sys_message_files WHERE table_ident NOT IN "
                                    "(SELECT table_ident FROM _sys_messages)"
                                  : "DELETE FROM _sys_message_files WHERE table_ident NOT IN (SELECT NULL WHERE 0)");
      !done) {
    return done;
  }
  auto bytes = has_table(run.db(), "_sys_message_bytes");
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return {};
  return run.run(
      "DELETE FROM _sys_message_bytes WHERE NOT EXISTS (\n"
      "SELECT 1 FROM _sys_message_files f\n"
      "WHERE f.table_ident = _sys_message_bytes.table_ident\n"
      "AND f.sha256 = _sys_message_bytes.sha256)");
}

}  // namespace velk::core

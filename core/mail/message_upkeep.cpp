// Bringing message tables up to date once, when a database is opened for writing.
#include "core/mail/message_upkeep.hpp"

#include "core/access/message_follow.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/mail/message_files.hpp"
#include "core/expected.hpp"

namespace velk::core::mail {
namespace {

velk::Expected<void, CoreError> upkeep_steps(const Connection& db) {
  if (auto done = align_message_permissions(db); !done) return done;
  if (auto done = refresh_part_names(db); !done) return done;
  if (auto done = tidy_message_files(db, std::nullopt, {}); !done) return std::unexpected(done.error());
  if (auto done = db.exec("DROP TABLE IF EXISTS _sys_message_originals"); !done)
    return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace

void retire_message_originals(const Database& database) {
  const Connection& db = database.connection;
  auto read_only = db.main_is_read_only();
  if (!read_only || *read_only) return;
  bool any = false;
  for (std::string_view name : {"_sys_messages", "_sys_message_files"}) {
    auto present = meta_table_exists(db, name);
    if (present && *present) {
      any = true;
      break;
    }
  }
  if (!any) {
    auto old = meta_table_exists(db, "_sys_message_originals");
    if (!old || !*old) return;
  }
  if (!db.exec("BEGIN")) return;
  if (upkeep_steps(db)) {
    if (db.exec("COMMIT")) return;
  }
  velk::ignore(db.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
}

}  // namespace velk::core::mail

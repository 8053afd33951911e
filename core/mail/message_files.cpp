// Storing, reading, counting and tidying the kept originals of message tables.
#include "core/mail/message_files.hpp"

#include "core/db/system_tables/lazy_tables.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::mail {
namespace {

constexpr std::string_view create_tables = db::lazy_tables::message_files;

velk::Expected<std::int64_t, CoreError> run_counted(const Connection& db, const std::string& sql,
                                                    std::string_view table) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (sql.find("?1") != std::string::npos) stmt->bind(1, table);
  if (auto done = stmt->run(); !done) return std::unexpected(CoreError(done.error()));
  return db.changes();
}

}  // namespace

velk::Expected<void, CoreError> create_message_file_tables(const Connection& db) {
  if (auto done = db.exec(create_tables); !done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<void, CoreError> store_message_file(const Connection& db, std::string_view table, std::int64_t row_id,
                                                   std::string_view name, const ByteList& bytes,
                                                   std::string_view sha256) {
  auto bytes_stmt =
      db.prepare("INSERT OR IGNORE INTO _sys_message_bytes (table_ident, sha256, size, bytes) VALUES (?1, ?2, ?3, ?4)");
  if (!bytes_stmt) return std::unexpected(CoreError(bytes_stmt.error()));
  bytes_stmt->bind(1, table).bind(2, sha256).bind(3, static_cast<std::int64_t>(bytes.size())).bind_blob(4, bytes);
  if (auto done = bytes_stmt->run(); !done) return std::unexpected(CoreError(done.error()));
  auto done =
      db.run("INSERT OR REPLACE INTO _sys_message_files (table_ident, row_id, name, sha256) VALUES (?1, ?2, ?3, ?4)",
             table, row_id, name, sha256);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<void, CoreError> delete_kept_originals(const Connection& db, std::string_view table) {
  auto files = meta_table_exists(db, "_sys_message_files");
  if (!files) return std::unexpected(files.error());
  if (!*files) return {};
  if (auto done = db.run("DELETE FROM _sys_message_files WHERE table_ident = ?1", table); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  if (auto done = db.run("DELETE FROM _sys_message_bytes WHERE table_ident = ?1", table); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return {};
}

velk::Expected<std::int64_t, CoreError> tidy_message_files(const Connection& db, std::optional<std::string_view> table,
                                                           const std::vector<std::int64_t>& spare) {
  auto files = meta_table_exists(db, "_sys_message_files");
  if (!files) return std::unexpected(files.error());
  if (!*files) return 0;
  auto setups = meta_table_exists(db, "_sys_messages");
  if (!setups) return std::unexpected(setups.error());
  // Without any set-up no table is a message table, so every file row goes.
  auto removed = run_counted(db,
                             std::string("DELETE FROM _sys_message_files WHERE table_ident NOT IN (") +
                                 (*setups ? "SELECT table_ident FROM _sys_messages" : "SELECT NULL WHERE 0") + ")",
                             "");
  if (!removed) return removed;
  std::int64_t count = *removed;
  if (table) {
    auto exists = table_exists(db, *table);
    if (exists && *exists) {
      std::string sql = "DELETE FROM _sys_message_files WHERE table_ident = ?1\nAND row_id NOT IN (SELECT " +
                        quote_ident("_id") + " FROM " + quote_ident(*table) + ")";
      if (!spare.empty()) {
        sql += " AND row_id NOT IN (";
        for (std::size_t i = 0; i < spare.size(); ++i) sql += (i == 0 ? "" : ", ") + std::to_string(spare[i]);
        sql += ")";
      }
      auto gone = run_counted(db, sql, *table);
      if (!gone) return gone;
      count += *gone;
    }
  }
  auto bytes = db.run(
      "DELETE FROM _sys_message_bytes WHERE NOT EXISTS (\n"
      "SELECT 1 FROM _sys_message_files f\n"
      "WHERE f.table_ident = _sys_message_bytes.table_ident\n"
      "AND f.sha256 = _sys_message_bytes.sha256)");
  if (!bytes) return std::unexpected(CoreError(bytes.error()));
  return count;
}

velk::Expected<std::optional<KeptOriginals>, CoreError> kept_originals_of(
    const Connection& db, std::string_view table, const std::optional<std::string>& row_filter) {
  auto present = meta_table_exists(db, "_sys_message_bytes");
  if (!present) return std::unexpected(present.error());
  if (!*present) return std::optional<KeptOriginals>();
  std::string sql = "SELECT count(*), coalesce(sum(size), 0) FROM _sys_message_bytes WHERE table_ident = ?1";
  // The bytes are kept once per digest, so a file is counted in sight when any record in sight keeps it.
  if (row_filter) {
    sql +=
        " AND sha256 IN (SELECT sha256 FROM _sys_message_files WHERE table_ident = ?1 AND row_id IN (SELECT \"_id\" FROM " +
        quote_ident(table) + " WHERE (" + *row_filter + ")))";
  }
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row || stmt->column_int64(0) == 0) return std::optional<KeptOriginals>();
  return std::optional<KeptOriginals>(KeptOriginals{static_cast<std::uint64_t>(stmt->column_int64(0)),
                                                    static_cast<std::uint64_t>(stmt->column_int64(1))});
}

velk::Expected<std::optional<std::pair<std::string, ByteList>>, CoreError> read_kept_original(const Connection& db,
                                                                                              std::string_view table,
                                                                                              std::int64_t row_id) {
  using Found = std::optional<std::pair<std::string, ByteList>>;
  auto present = meta_table_exists(db, "_sys_message_files");
  if (!present) return std::unexpected(present.error());
  if (!*present) return Found();
  auto stmt = db.prepare(
      "SELECT f.name, b.bytes FROM _sys_message_files f\n"
      "JOIN _sys_message_bytes b ON b.table_ident = f.table_ident AND b.sha256 = f.sha256\n"
      "WHERE f.table_ident = ?1 AND f.row_id = ?2");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table).bind(2, row_id);
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return Found();
  return Found(std::pair{stmt->column_text(0), stmt->column_blob(1)});
}

}  // namespace velk::core::mail

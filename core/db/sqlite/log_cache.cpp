// A long log cut off the lock, or its cached pages let go of, by the log's own name as SQLite gives it.
#include "core/db/sqlite/log_cache.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/db/files/owned_descriptor.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/expected.hpp"

namespace velk::core::db {

std::string log_path_of(const Connection& connection) {
  const sqlite3_filename file = sqlite3_db_filename(connection.handle(), "main");
  if (file == nullptr || *file == '\0') return {};
  const char* log = sqlite3_filename_wal(file);
  return log == nullptr ? std::string() : std::string(log);
}

std::int64_t log_bytes(const std::string& log) {
  struct stat st{};
  if (log.empty() || ::stat(log.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

bool cut_copied_log(const Connection& connection) {
  sqlite3* db = connection.handle();
  // No busy handler for this one call: the writer lock it takes is the engine's too, and waiting
  // there for a reader to finish would keep every save waiting as long.
  sqlite3_busy_timeout(db, 0);
  const int cut = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, busy_timeout_ms);
  if (cut != SQLITE_OK) return false;
  // SQLite does not sync the log after the cut; through its own handle of the log, so the cut is
  // on the disk before anything takes the log's new round for the file's.
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || log == nullptr ||
      log->pMethods == nullptr)
    return false;
  return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
}

void let_go_of_log_past_limit(const Connection& connection) {
  const std::string log = log_path_of(connection);
  if (log.empty()) return;
  // A descriptor of our own on the log: SQLite holds no lock on the log itself (its locks are on
  // the shared index and the file), so closing this one takes none of them away.
  const OwnedDescriptor descriptor{::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (descriptor.fd < 0) return;
  struct stat st{};
  if (::fstat(descriptor.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > log_size_limit) {
    velk::ignore(::posix_fadvise(descriptor.fd, log_size_limit, 0, POSIX_FADV_DONTNEED),
                 "advice the system may not take: the commit that cuts the log drops those pages itself");
  }
}

}  // namespace velk::core::db

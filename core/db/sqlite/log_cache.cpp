// The cached pages of a long log let go of, by the log's own name as SQLite gives it.
#include "core/db/sqlite/log_cache.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/db/files/owned_descriptor.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/expected.hpp"

namespace velk::core::db {

void let_go_of_log_past_limit(const Connection& connection) {
  const sqlite3_filename file = sqlite3_db_filename(connection.handle(), "main");
  if (file == nullptr || *file == '\0') return;
  const char* log = sqlite3_filename_wal(file);
  if (log == nullptr || *log == '\0') return;
  // A descriptor of our own on the log: SQLite holds no lock on the log itself (its locks are on
  // the shared index and the file), so closing this one takes none of them away.
  const OwnedDescriptor descriptor{::open(log, O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
  if (descriptor.fd < 0) return;
  struct stat st{};
  if (::fstat(descriptor.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > log_size_limit) {
    velk::ignore(::posix_fadvise(descriptor.fd, log_size_limit, 0, POSIX_FADV_DONTNEED),
                 "advice the system may not take: the commit that cuts the log drops those pages itself");
  }
}

}  // namespace velk::core::db

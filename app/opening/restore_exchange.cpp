// Finishing a staged restore when its database is opened.
#include "app/opening/restore_exchange.hpp"

#include "core/backup/restore_marker.hpp"

namespace velk::app {

velk::Expected<std::optional<RestoreApplied>, window_error::Backup> finish_staged_restore(
    const std::filesystem::path& database) {
  auto done = core::backup::complete_pending_restore(database);
  if (!done)
    return std::unexpected(window_error::Backup{core::backup::backup_error_text(done.error()), done.error().said});
  if (!*done) return std::optional<RestoreApplied>{};
  return RestoreApplied{(*done)->restored_from, (*done)->previous_database, (*done)->other_database};
}

}  // namespace velk::app

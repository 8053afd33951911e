// What a person is told when the database file left its path while the window had it open.
#include "core/engine/commits/file_gone_words.hpp"

#include <fmt/format.h>

#include "core/backup/backup_settings.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::engine {

CommandError file_gone_refusal(const std::filesystem::path& database, db::FileGone gone) {
  const std::string path = display_path(database);
  const std::string backups = display_path(backup::backup_folder_for(database));
  // A file copied over this one in place replaced it as much as one put at its path did.
  const bool replaced = gone != db::FileGone::cut_short;
  const std::string what = replaced ? "was deleted, moved or replaced" : "was cut short";
  return CommandError::invalid(
             fmt::format("{} {} while it was open, so this change was not saved. Keep this window open so that "
                         "nothing more is lost, copy out what you need, and restore the database from the newest "
                         "restore point in the folder {}.",
                         path, what, backups))
      .with_said(said(replaced ? "file.goneWhileOpen" : "file.cutWhileOpen", {{"path", path}, {"backups", backups}}));
}

}  // namespace velk::core::engine

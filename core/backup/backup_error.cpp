// The text of a backup error.
#include "core/backup/backup_error.hpp"

namespace velk::core::backup {

std::string backup_error_text(const BackupError& error) {
  switch (error.kind) {
    case BackupError::Kind::io: return "io: " + error.text;
    case BackupError::Kind::core: return "database: " + error.text;
    case BackupError::Kind::json: return "json: " + error.text;
    case BackupError::Kind::message: break;
  }
  return error.text;
}

}  // namespace velk::core::backup

// The error of the backups, restore points and off-machine copies, and its text for the person.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/value/errors/core_error.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::backup {

struct BackupError {
  enum class Kind { io, core, json, message };
  Kind kind = Kind::message;
  std::string text;  // the cause, without the kind's prefix
  // The message the person is told, for the page to word: a disk's fault they can mend. None for
  // the failures only a developer can read.
  std::optional<Said> said = std::nullopt;

  static BackupError io(std::string text) { return {Kind::io, std::move(text)}; }
  static BackupError io(const std::error_code& ec) { return {Kind::io, ec.message()}; }
  static BackupError database(const CoreError& error) { return {Kind::core, error.text()}; }
  static BackupError json(std::string text) { return {Kind::json, std::move(text)}; }
  static BackupError message(std::string text) { return {Kind::message, std::move(text)}; }
  static BackupError message(std::string text, Said said) { return {Kind::message, std::move(text), std::move(said)}; }
  // A refusal said in the person's words rather than shown as a fault.
  static BackupError refusal(std::string text, Said said) { return message(std::move(text), std::move(said)); }
  // A failure of SQLite while a backup is written into `folder`: a full or failing disk is told
  // as the backups' disk, in words that say no backup was taken (nothing of the database is lost);
  // any other failure as the database's error.
  static BackupError of_backup_copy(const CoreError& error, const std::filesystem::path& folder);
  bool operator==(const BackupError&) const = default;
};

// The SQLite failure a core error carries, through the messages and positions it is wrapped in.
const SqliteError* sqlite_failure_in(const CoreError& error);

// "io: ", "database: " or "json: " and the cause; a message as it is.
std::string backup_error_text(const BackupError& error);

}  // namespace velk::core::backup

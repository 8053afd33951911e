// The error of the backups, restore points and off-machine copies, and its text for the person.
#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "core/value/core_error.hpp"
#include "core/value/said.hpp"

namespace velk::core::backup {

struct BackupError {
  enum class Kind { io, core, json, message };
  Kind kind = Kind::message;
  std::string text;  // the cause, without the kind's prefix
  // The refusal in the person's words, where one is said to them rather than shown as a fault.
  std::optional<value::Said> said;

  static BackupError io(std::string text) { return {Kind::io, std::move(text), std::nullopt}; }
  static BackupError io(const std::error_code& ec) { return {Kind::io, ec.message(), std::nullopt}; }
  static BackupError database(const CoreError& error) { return {Kind::core, error.text(), std::nullopt}; }
  static BackupError json(std::string text) { return {Kind::json, std::move(text), std::nullopt}; }
  static BackupError message(std::string text) { return {Kind::message, std::move(text), std::nullopt}; }
  static BackupError refusal(std::string text, value::Said said) {
    return {Kind::message, std::move(text), std::move(said)};
  }
  bool operator==(const BackupError&) const = default;
};

// "io: ", "database: " or "json: " and the cause; a message as it is.
std::string backup_error_text(const BackupError& error);

}  // namespace velk::core::backup

// The errors of the window layer and of a window's import commands, with their texts.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "core/value/errors/command_error.hpp"
#include "core/value/said/said.hpp"

namespace velk::app {

namespace window_error {
struct Database {
  std::string text;  // the core error's text
};
struct Backup {
  std::string text;
  // The message of a failure the person can mend (a full or failing disk); none for the others.
  std::optional<core::value::Said> said = std::nullopt;
};
struct Io {
  std::string text;  // the system's text
};
struct NothingOpen {};
struct Message {
  std::string message;
};
struct MessageWithSaid {
  std::string message;
  core::value::Said said;
};
// The label names the window that holds the database, so it can be brought forward; the page is
// not told it.
struct OpenInAnotherWindow {
  std::string label;
};
// Another window of this computer shares the database: joining it is offered instead.
struct SharedHere {
  std::string message;
  core::value::Said said;
};

// A refusal with its text and its message key.
inline MessageWithSaid said_refusal(std::string message, std::string key,
                                    std::map<std::string, std::string> params = {}) {
  return {std::move(message), core::value::Said{std::move(key), std::move(params)}};
}

// "there is no database at …": the page offers to make one at that path, so its words carry the
// path byte for byte (core/json/path_text.hpp).
MessageWithSaid no_database_at(const std::filesystem::path& path);
}  // namespace window_error

using WindowError = std::variant<window_error::Database, window_error::Backup, window_error::Io,
                                 window_error::NothingOpen, window_error::Message, window_error::MessageWithSaid,
                                 window_error::OpenInAnotherWindow, window_error::SharedHere>;

// The text a window command answers as plain text ("no database is open", ...).
std::string window_error_text(const WindowError& error);

// The answer the page receives for a window error: "invalid" with the message key when the
// error has one, "internal" for backup and I/O failures that have none.
core::value::CommandError open_error_reply(const WindowError& error);

// The message key a refusal carries to the page, when it has one: "file.nothingOpen",
// "file.openInAnotherWindow", or the Said of a message that came with one.
const core::value::Said* window_error_said(const WindowError& error, core::value::Said& scratch);

}  // namespace velk::app

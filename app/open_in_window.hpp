// Putting a database file into a window: claiming it, finishing a staged restore, creating or
// opening and checking it, and handing it to the engine the lead's factory builds.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/database_claim.hpp"
#include "app/open_records.hpp"
#include "app/window_errors.hpp"
#include "core/db/database.hpp"
#include "core/value/core_error.hpp"

namespace velk::app {

// What a window needs of the engine working in its database. The Engine fits behind it; tests
// use a fake.
class WindowEngine {
 public:
  virtual ~WindowEngine() = default;
  // Runs one request, given and answered as the protocol's JSON text.
  virtual std::string execute(std::string_view request) = 0;
  // The file's format number, 0 when it cannot be read.
  virtual std::int32_t format_version() = 0;
};

// Builds the engine over an opened, checked database.
using EngineFactory = std::function<std::expected<std::unique_ptr<WindowEngine>, core::CoreError>(core::Database)>;

struct OpenRequest {
  std::filesystem::path path;           // kept exactly as the caller gave it
  std::optional<std::string> create_as;  // a missing file is created under this display name
};

// A database a window works in: its claim is held for as long as the engine lives.
struct LocalDatabase {
  std::filesystem::path path;
  DatabaseLock lock;
  std::unique_ptr<WindowEngine> engine;
};

struct OpenedInWindow {
  LocalDatabase local;
  OpenReport report;
};

// "<stem> Backups" beside the database file ("./database Backups" for a path without either).
std::filesystem::path backup_folder_for(const std::filesystem::path& database);

// The claim is taken before anything writes to the file (the write-ahead log, a migration or the
// creation): only the existence check runs before it. Every failure after the claim gives it up.
std::expected<OpenedInWindow, WindowError> open_in_window(const OpenRequest& request, const ClaimIdentity& identity,
                                                          const EngineFactory& make_engine);

}  // namespace velk::app

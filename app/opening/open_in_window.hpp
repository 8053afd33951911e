// Putting a database file into a window: claiming it, finishing a staged restore, creating or
// opening and checking it, and handing it to the engine the caller's factory builds.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/opening/database_claim.hpp"
#include "app/opening/open_records.hpp"
#include "app/window_errors.hpp"
#include "core/access/caller.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/backup/backup_thread.hpp"
#include "core/db/files/database.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "core/schema_change/unfinished_import.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::app {

// What a window needs of the engine working in its database. The Engine fits behind it; tests
// use a fake.
// Each call takes the engine's own lock for as long as it works.
class WindowEngine {
 public:
  virtual ~WindowEngine() = default;
  virtual core::engine::Answer run(const core::access::Caller& caller, const core::protocol::Command& command) = 0;
  // The file's format number, 0 when it cannot be read.
  virtual std::int32_t format_version() = 0;
  // The number of the last notice the engine published.
  virtual std::uint64_t latest_notice() = 0;
  // The stored display name; none when the row is missing or cannot be read.
  virtual std::optional<std::string> stored_display_name() = 0;
  // The engine itself, which a sharing host runs desks' requests on under the same lock; none for an
  // engine that cannot be shared.
  virtual std::shared_ptr<core::engine::Engine> shared_engine() { return nullptr; }
  // The import runs found unfinished as the engine opened the database, and settled then.
  virtual std::vector<core::schema_change::UnfinishedImport> unfinished_imports() { return {}; }
};

// Builds the engine over an opened, checked database.
using EngineFactory =
    std::function<velk::Expected<std::unique_ptr<WindowEngine>, core::value::CoreError>(core::db::Database)>;

// The factory of the real engine: core's Engine over the database. Its fatal failures are written
// through `journal`.
EngineFactory core_engine_factory(std::function<void(std::string_view)> journal = {});

struct OpenRequest {
  std::filesystem::path path;            // kept exactly as the caller gave it
  std::optional<std::string> create_as;  // a missing file is created under this display name
};

// Starts the automatic-backup thread of a database just opened; none runs without one.
using BackupStarter = std::function<std::unique_ptr<core::backup::BackupThread>(const std::filesystem::path&,
                                                                                const core::backup::BackupSettings&)>;

// The starter of the real thread, whose journal notes go through `journal`.
BackupStarter automatic_backups(std::function<void(std::string_view)> journal = {});

// A database a window works in: its claim is held for as long as the engine lives. The backup
// thread is declared last so it stops, finishing a run in progress, before the rest goes.
struct LocalDatabase {
  std::filesystem::path path;
  DatabaseLock lock;
  std::unique_ptr<WindowEngine> engine;
  core::backup::BackupSettings backup_settings;
  std::unique_ptr<core::backup::BackupThread> backups;
};

struct OpenedInWindow {
  LocalDatabase local;
  OpenReport report;
};

// The claim is taken before anything writes to the file (the write-ahead log, a migration or the
// creation): only the existence check runs before it. Every failure after the claim gives it up.
velk::Expected<OpenedInWindow, WindowError> open_in_window(const OpenRequest& request, const ClaimIdentity& identity,
                                                           const EngineFactory& make_engine,
                                                           const BackupStarter& start_backups = {});

}  // namespace velk::app

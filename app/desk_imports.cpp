// A window's import check and run: the engine-slot lock held throughout, the local engine as target.
#include "app/desk.hpp"
#include "app/import_targets.hpp"
#include "import/run/import_run.hpp"
#include "import/source/file_bytes.hpp"

namespace velk::app {
namespace {

template <class T>
import::ImportResult<T> journalled(const JournalNote& journal, std::string_view action, const std::filesystem::path& path,
                                   import::ImportResult<T> result) {
  if (!result && journal) {
    journal(std::string(action) + " of " + import::file_name_text(path) +
            " failed: " + import::import_error_text(result.error()));
  }
  return result;
}

}  // namespace

import::ImportResult<import::ImportCheck> Desk::check_import(const std::filesystem::path& path,
                                                             const import::ReadOptions& options,
                                                             const import::ImportPlan& plan) {
  import::ImportResult<import::ImportCheck> result;
  {
    std::scoped_lock hold(slot_lock_);
    if (!slot_) {
      result = std::unexpected(import::plain_error("no database is open"));
    } else {
      LocalTarget target(*slot_->engine);
      result = import::check_import_in_database(target, caller_, path, options, plan);
    }
  }
  return journalled(services_->journal, "import check", path, std::move(result));
}

import::ImportResult<import::ImportOutcome> Desk::run_import(const std::filesystem::path& path,
                                                             const import::ReadOptions& options,
                                                             const import::ImportPlan& plan) {
  import::ImportResult<import::ImportOutcome> result;
  std::vector<std::string> notes;
  {
    std::scoped_lock hold(slot_lock_);
    if (!slot_) {
      result = std::unexpected(import::plain_error("no database is open"));
    } else {
      LocalTarget target(*slot_->engine);
      result = import::import_into_database(target, caller_, path, options, plan,
                                            [&notes](std::string_view line) { notes.emplace_back(line); });
    }
  }
  // The journal is written only after the desk's locks are let go.
  for (const auto& line : notes) journal(line);
  return journalled(services_->journal, "import", path, std::move(result));
}

}  // namespace velk::app

// A window's import check and run: the engine-slot lock held throughout, and the engine's turn (a
// database open here) or the request link's lock (a sharing host) from the first command to the last.
#include "app/desk/desk.hpp"

#include <chrono>
#include <thread>

#include "app/opening/import_targets.hpp"
#include "core/engine/state/turn_holder.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "import/run/import_run.hpp"
#include "import/source/file_bytes.hpp"

namespace velk::app {
namespace {

constexpr std::chrono::milliseconds turn_wait_pause{250};

template <class T>
import::ImportResult<T> journalled(const JournalNote& journal, std::string_view action,
                                   const std::filesystem::path& path, import::ImportResult<T> result) {
  if (!result && journal) {
    journal(std::string(action) + " of " + import::file_name_text(path) +
            " failed: " + import::import_error_text(result.error()));
  }
  return result;
}

// Each command over the request link; the caller holds the link's lock for the whole check or run,
// so this window sends nothing else between its commands. A command the host answers with the wait
// for another person's import did not run, and is asked again until that import has ended.
HostSend host_send(HostConnection& host) {
  return [&host](const core::protocol::Command& command) -> import::TargetAnswer {
    for (;;) {
      auto answer = host.link.send_command(command);
      if (answer || !core::engine::is_waiting_for_turn(answer.error())) return answer;
      std::this_thread::sleep_for(turn_wait_pause);
    }
  };
}

// Names the import to the desks that find the engine taken meanwhile: the person, and the new
// table's name or the display name of the table the rows go into, read before the turn begins.
core::engine::TurnFor import_turn_for(WindowEngine& engine, const core::access::Caller& caller,
                                      const import::ImportPlan& plan) {
  core::engine::TurnFor what{caller.name, plan.table_name};
  if (plan.into && engine.shared_engine()) {
    what.table = *plan.into;
    auto described =
        engine.run(caller, core::protocol::Command::make<core::protocol::kinds::describe_table>({*plan.into}));
    if (described) {
      if (const auto* table = described->data_if<core::protocol::ResponseKind::table>())
        what.table = table->display_name;
    }
  }
  return what;
}

}  // namespace

import::ImportResult<import::ImportCheck> Desk::check_import(const std::filesystem::path& path,
                                                             const import::ReadOptions& options,
                                                             const import::ImportPlan& plan) {
  import::ImportResult<import::ImportCheck> result;
  {
    std::scoped_lock hold(slot_lock_);
    if (LocalDatabase* here = local()) {
      LocalTarget target(*here->engine, import_turn_for(*here->engine, caller_, plan));
      result = import::check_import_in_database(target, caller_, path, options, plan);
    } else if (HostConnection* host = connection()) {
      std::scoped_lock link(host->link_lock);
      HostTarget target(host_send(*host));
      result = import::check_import_in_database(target, host->link.caller(), path, options, plan);
    } else {
      result = std::unexpected(import::plain_error("no database is open"));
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
    auto note = [&notes](std::string_view line) { notes.emplace_back(line); };
    if (LocalDatabase* here = local()) {
      LocalTarget target(*here->engine, import_turn_for(*here->engine, caller_, plan));
      result = import::import_into_database(target, caller_, path, options, plan, note);
    } else if (HostConnection* host = connection()) {
      std::scoped_lock link(host->link_lock);
      HostTarget target(host_send(*host));
      result = import::import_into_database(target, host->link.caller(), path, options, plan, note);
    } else {
      result = std::unexpected(import::plain_error("no database is open"));
    }
  }
  // The journal is written only after the desk's locks are let go.
  for (const auto& line : notes) journal(line);
  return journalled(services_->journal, "import", path, std::move(result));
}

}  // namespace velk::app

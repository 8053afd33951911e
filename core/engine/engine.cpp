// The engine entry: the lock, the sweep of cached answers, and the text road around dispatch.
#include "core/engine/engine.hpp"

#include <sqlite3.h>

#include <chrono>
#include <mutex>

#include "core/engine/dispatch.hpp"
#include "core/formula/variable_named_by_problem.hpp"
#include "core/engine/aside/read_aside.hpp"
#include "core/engine/turns/request_turn.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command_facts.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"
#include "core/value/errors/command_error_json.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/variable_not_in_calculation.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {

std::unique_ptr<Engine> new_engine(Database db, EngineClock clock, EngineHooks hooks) {
  auto engine = std::make_unique<Engine>(std::move(db), std::move(clock), std::move(hooks));
  engine->run_nested = &execute_command;
  return engine;
}

std::vector<UnfinishedImport> settle_imports_at_opening(Engine& engine) {
  std::scoped_lock hold(engine.mutex());
  SettledImports settled = settle_unfinished_imports(engine.database, engine.schema_settings);
  if (engine.hooks.journal) {
    for (const std::string& line : settled.journal) engine.hooks.journal(line);
  }
  return std::move(settled.found);
}

namespace {

// When the formula failed on a name that is no field but one of the table's variables, says so.
std::optional<CommandError> variable_in_formula(const Engine& engine, const std::string& table,
                                                const CommandError& error) {
  const Said* said = error_said(error);
  if (said == nullptr) return std::nullopt;
  auto variables = read_variables(engine.database.connection, table);
  if (!variables) return std::nullopt;
  std::vector<std::string> names;
  for (const Variable& v : *variables) names.push_back(v.name);
  const auto found = variable_named_by_problem(*said, names);
  if (!found) return std::nullopt;
  return to_command_error(variable_not_in_calculation(names[*found]));
}

}  // namespace

void forget_kept_readings(Engine& engine) {
  std::scoped_lock hold(engine.mutex());
  // A memo keeps its limits and the totals it shares; only what it learnt goes.
  ReadMemo fresh(engine.read_memo.limits());
  fresh.share_totals(engine.read_memo.totals());
  engine.read_memo = std::move(fresh);
  engine.read_lanes.forget_kept();
  engine.table_totals.clear();
}

void sweep_cached_answers(Engine& engine) {
  if (engine.address_cache && cached_answer_stale(engine, *engine.address_cache)) engine.address_cache.reset();
  if (engine.message_cache && cached_answer_stale(engine, *engine.message_cache)) engine.message_cache.reset();
  if (!engine.address_cache) engine.address_index.reset();
  if (!engine.message_cache) engine.filed_index.reset();
}

void release_idle_memory(Engine& engine) {
  engine.read_lanes.keep_at_most(1);
  forget_kept_readings(engine);
  {
    std::scoped_lock hold(engine.mutex());
    velk::ignore(sqlite3_db_release_memory(engine.database.connection.handle()),
                 "giving back cache is a hint; memory kept is used again");
  }
  engine.read_lanes.release_cached_pages();
}

Answer handle_request(Engine& engine, const Caller& caller, const Command& command) {
  if (auto aside = answer_aside(engine, caller, command)) return std::move(*aside);
  return answer_in_turn(
      engine, false, [&] { return handle_request_locked(engine, caller, command); }, in_line_for(command.kind()));
}

Answer handle_request_locked(Engine& engine, const Caller& caller, const Command& command) {
  sweep_cached_answers(engine);
  const auto table = formula_table(command);
  const Connection& db = engine.database.connection;
  engine.write_shapes.begin_command(command.kind() == kinds::commit_edit &&
                                    (!db.in_transaction() || engine.write_shapes.in_run()));
  Answer answer = execute_command(engine, caller, command);
  engine.write_shapes.end_command(db, answer.has_value());
  if (answer || !table) return answer;
  if (auto replaced = variable_in_formula(engine, *table, answer.error())) return std::unexpected(std::move(*replaced));
  return answer;
}

std::optional<Command> written_at_once(const Command& command) {
  const auto* page = command.args_if<kinds::query_rows>();
  if (page == nullptr) return std::nullopt;
  QueryRowsArgs args = *page;
  args.written_at_once = true;
  return Command::make<kinds::query_rows>(std::move(args));
}

std::string handle_request_text(Engine& engine, const Caller& caller, std::string_view request) {
  std::string out;
  auto read = command_from_text(request);
  if (!read) {
    write_command_error(CommandError::invalid("invalid request: " + read.error().text()), out);
    return out;
  }
  Answer answer = handle_request(engine, caller, *read);
  if (!answer) {
    write_command_error(answer.error(), out);
    return out;
  }
  // Only an answer whose record this build cannot write yet fails here.
  if (auto written = write_response(*answer, out); !written) {
    out.clear();
    write_command_error(CommandError::internal(written.error().text()), out);
  }
  return out;
}

}  // namespace velk::core::engine

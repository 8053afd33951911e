// Worksheet handlers. A saved worksheet names its table inside its definition, so the frame's
// gate sees only the table of a worksheet sent along; the handlers gate the table of the one
// already stored under a name too.
#include "core/engine/handlers/designs/query_handlers.hpp"

#include <utility>

#include "core/design_store/query_in_designs.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/find_sources.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/sight/hidden_design_hold.hpp"
#include "core/engine/aside/run_aside.hpp"
#include "core/engine/sight/visible_designs.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/query/query_pins.hpp"
#include "core/query/query_sql.hpp"
#include "core/query/saved_queries.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

velk::Expected<void, CommandError> stored_query_gate(Engine& engine, const Caller& caller, ClassKind kind,
                                                     std::string_view name) {
  return stored_design_gate(engine, caller, kind, saved_query_table(engine, name));
}

}  // namespace

Answer handle_list_queries(Engine& engine, const Caller& caller, const Command&) {
  auto list = visible_queries(engine, caller.user_id, caller.full_rights);
  if (!list) return std::unexpected(list.error());
  return Response::make<ResponseKind::queries>(std::move(*list));
}

Answer handle_save_query(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::save_query>();
  if (auto gate = stored_query_gate(engine, caller, ClassKind::ChangeTable, args.name); !gate) {
    return std::unexpected(gate.error());
  }
  if (args.rename_from) {
    if (auto gate = stored_query_gate(engine, caller, ClassKind::ChangeTable, *args.rename_from); !gate) {
      return std::unexpected(gate.error());
    }
  }
  if (auto ok = check_query_kept(engine, caller, args.name, &args.query); !ok) return std::unexpected(ok.error());
  if (args.rename_from) {
    if (auto ok = check_query_kept(engine, caller, *args.rename_from, nullptr); !ok) return std::unexpected(ok.error());
  }
  if (auto done = save_query(engine.database.connection, args.name, args.query, args.rename_from); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_delete_query(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::delete_query>().name;
  if (auto gate = stored_query_gate(engine, caller, ClassKind::ChangeTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  if (auto ok = check_query_kept(engine, caller, name, nullptr); !ok) return std::unexpected(ok.error());
  if (auto done = delete_saved_query(engine.database.connection, name); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_query_usage(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::query_usage>().name;
  if (auto gate = stored_query_gate(engine, caller, ClassKind::ReadTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  auto readable = readable_tables(engine, caller.user_id, caller.full_rights);
  if (!readable) return std::unexpected(readable.error());
  return answer_with(query_usage_of(engine.database.connection, name, *readable),
                     [](QueryUsage usage) { return Response::make<ResponseKind::query_usage>(std::move(usage)); });
}

Answer handle_pin_query(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::pin_query>().name;
  if (auto gate = stored_query_gate(engine, caller, ClassKind::ReadTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  return pins_for(engine, caller, pin_saved_query(engine.database.connection, name));
}

Answer handle_unpin_query(Engine& engine, const Caller& caller, const Command& c) {
  const std::string& name = c.args<kinds::unpin_query>().name;
  if (auto gate = stored_query_gate(engine, caller, ClassKind::ReadTable, name); !gate) {
    return std::unexpected(gate.error());
  }
  return pins_for(engine, caller, unpin_saved_query(engine.database.connection, name));
}

// sight_for_find refuses a criterion on a field the caller's role hides, so a worksheet cannot
// sort records by what its role keeps from the caller.
Answer handle_run_query(Engine& engine, const Caller& caller, const Command& c) {
  const Query& query = c.args<kinds::run_query>().query;
  auto sight = sight_for_find(engine, caller, query.table, query.find);
  if (!sight) return std::unexpected(sight.error());
  return answer_with(
      run_beside_lock(engine, query.table,
                      [&](const Connection& db) { return build_query_sql(db, query, sight->sight, sight->through); }),
      [](QueryRun run) { return Response::make<ResponseKind::tabulated>(std::move(run)); });
}

}  // namespace velk::core::engine

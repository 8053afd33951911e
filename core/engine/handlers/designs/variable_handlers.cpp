// The variable commands. Saving and deleting pass the frame's schema gate, which publishes
// schema_changed after them; listing and usage read the table the frame let the caller read.
#include "core/engine/handlers/designs/variable_handlers.hpp"

#include "core/design_store/save_variable.hpp"
#include "core/design_store/variable_usage.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/protocol/catalogue/variable_rows.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/variable/read_variables.hpp"

namespace velk::core::engine {

Answer handle_list_variables(Engine& engine, const Caller&, const Command& c) {
  const std::string& table = c.args<kinds::list_variables>().table;
  const Connection& db = engine.database.connection;
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(to_command_error(exists.error()));
  if (!*exists) return std::unexpected(to_command_error(CoreError(errors::NoSuchTable{table})));
  return answer_with(read_variables(db, table), [](std::vector<Variable> list) {
    return Response::make<ResponseKind::variables>(std::move(list));
  });
}

Answer handle_save_variable(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::save_variable>();
  return answer_with(
      save_variable(engine.database.connection, args.table, args.ident, args.name, args.field_type, args.starts),
      [](Variable v) { return Response::make<ResponseKind::variable>(std::move(v)); });
}

Answer handle_delete_variable(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::delete_variable>();
  if (auto done = delete_variable(engine.database.connection, args.table, args.ident); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  return Response::make<ResponseKind::done>();
}

Answer handle_variable_usage(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::variable_usage>();
  return answer_with(variable_usage(engine.database.connection, args.table, args.ident),
                     [](VariableUsage u) { return Response::make<ResponseKind::variable_usage>(std::move(u)); });
}

}  // namespace velk::core::engine

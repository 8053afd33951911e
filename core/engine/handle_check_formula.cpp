// The check_formula command: the table's definition and scope from the file, then the formula's meaning.
#include "core/engine/handle_check_formula.hpp"

#include "core/engine/formula_scope_reader.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/formula/formula_meaning.hpp"
#include "core/value/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_check_formula(Engine& engine, const Caller&, const Command& command) {
  const auto& args = command.args<CommandKind::check_formula>();
  const Connection& db = engine.database.connection;
  auto def = load_table_def(db, args.table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  auto scope = formula_scope(db, *def);
  if (!scope) return std::unexpected(to_command_error(scope.error()));
  auto meaning = check_formula(args.formula, *scope);
  if (!meaning) return std::unexpected(std::move(meaning.error()));
  return Response::make<ResponseKind::formula>(std::move(*meaning));
}

}  // namespace velk::core::engine

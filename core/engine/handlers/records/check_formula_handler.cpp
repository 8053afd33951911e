// The check_formula command: the table's definition and scope from the file, then the formula's meaning.
#include "core/engine/handlers/records/check_formula_handler.hpp"

#include <optional>
#include <utility>

#include "core/engine/sight/caller_formula_scope.hpp"
#include "core/engine/basics/formula_scope_reader.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/formula/formula_meaning.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_check_formula(Engine& engine, const Caller& caller, const Command& command) {
  const auto& args = command.args<kinds::check_formula>();
  const Connection& db = engine.database.connection;
  // Full rights check over the whole table, as a designer does; anyone else over what their role
  // sees, so the answer never tells that a hidden field is there, or what type it is.
  std::optional<FormulaScope> scope;
  if (caller.full_rights) {
    auto def = load_table_def(db, args.table);
    if (!def) return std::unexpected(to_command_error(def.error()));
    auto whole = formula_scope(db, *def);
    if (!whole) return std::unexpected(to_command_error(whole.error()));
    scope = std::move(*whole);
  } else {
    auto visible = visible_definition(engine, caller, args.table);
    if (!visible) return std::unexpected(visible.error());
    auto seen = caller_formula_scope(engine, caller, *visible);
    if (!seen) return std::unexpected(seen.error());
    scope = std::move(*seen);
  }
  auto meaning = check_formula(args.formula, *scope);
  if (!meaning) return std::unexpected(std::move(meaning.error()));
  return Response::make<ResponseKind::formula>(std::move(*meaning));
}

}  // namespace velk::core::engine

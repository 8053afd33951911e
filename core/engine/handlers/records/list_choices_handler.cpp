// The list_choices command: the values a field's choice list offers the caller.
#include "core/engine/handlers/records/list_choices_handler.hpp"

#include "core/engine/sight/field_choices.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/commits/new_table_checks.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_list_choices(Engine& engine, const Caller& caller, const Command& command) {
  const auto& args = command.args<kinds::list_choices>();
  auto def = load_table_def(engine.database.connection, args.table);
  if (!def) return std::unexpected(to_command_error(def.error()));
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(std::move(sight.error()));
  const TableDef seen = remove_hidden_fields(std::move(*def), *sight);
  const FieldDef* field = field_by_ident(seen, args.field);
  if (field == nullptr) return std::unexpected(no_such_field_answer(args.field, args.table));
  return Response::make<ResponseKind::choices>(field_choices(engine, caller.user_id, caller.full_rights, *field));
}

}  // namespace velk::core::engine

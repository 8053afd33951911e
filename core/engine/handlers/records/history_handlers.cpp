// The handlers that read the change history and the sign-in log; the gate ran before them.
#include "core/engine/handlers/records/history_handlers.hpp"

#include "core/data/history/history_read.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_record_history(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::record_history>();
  // The history shows no more than the caller may read of the table now.
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(sight.error());
  return answer_with(read_record_history(engine.database.connection, args.table, args.id, *sight),
                     [](History h) { return Response::make<ResponseKind::history>(std::move(h)); });
}

Answer handle_table_history(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::table_history>();
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(sight.error());
  return answer_with(read_table_history(engine.database.connection, args.table, args.since, args.page, *sight),
                     [](History h) { return Response::make<ResponseKind::history>(std::move(h)); });
}

Answer handle_sign_ins(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::sign_ins>();
  return answer_with(read_sign_ins(engine.database.connection, args.since, args.page),
                     [](SignIns s) { return Response::make<ResponseKind::sign_ins>(std::move(s)); });
}

}  // namespace velk::core::engine

// Trying out a counter sees only the records the caller may see; numbering numbers every empty
// record of the table, refusing while someone else holds one of them.
#include "core/engine/handlers/records/numbering_handlers.hpp"

#include "core/data/writing/numbering_runs.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/catalogue/table_rows.hpp"

namespace velk::core::engine {

Answer handle_check_numbering(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::check_numbering>();
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!sight) return std::unexpected(sight.error());
  return answer_with(
      check_numbering(engine.database.connection, args.table, args.field, args.counts, sight->row_filter),
      [](NumberingCheck check) { return Response::make<ResponseKind::numbering>(std::move(check)); });
}

Answer handle_number_records(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::number_records>();
  const auto now = engine.clock.now();
  HeldRecords held;
  for (const auto& [key, lock] : engine.locks) {
    if (key.table == args.table && !lock.belongs_to(caller) && lock.expires > now) held.emplace(key.id, lock.holder);
  }
  auto done = number_records(engine.database.connection, args.table, args.field, caller, held);
  if (!done) return std::unexpected(to_command_error(done.error()));
  for (const std::int64_t id : done->ids) publish_notice(engine, notice::RowChanged{args.table, id});
  return Response::make<ResponseKind::numbered>(std::move(done->numbered));
}

}  // namespace velk::core::engine

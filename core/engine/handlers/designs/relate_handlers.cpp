// Relationship handlers. For a related-records page the frame's gate has let the caller read the
// requested table; the far table is gated here, once the relationship says which table that is.
// Saving and removing pass the frame's schema gate and hold; every view is rebuilt after them,
// since summaries over a relationship read through it.
#include "core/engine/handlers/designs/relate_handlers.hpp"

#include <optional>
#include <string>

#include "core/data/reading/related_rows.hpp"
#include "core/data/reading/shown_versions.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema_change/remove_relationship.hpp"
#include "core/schema_change/store_relationship.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {

Answer handle_list_relationships(Engine& engine, const Caller&, const Command&) {
  return answer_with(read_relationships(engine.database.connection), [](std::vector<Related> list) {
    return Response::make<ResponseKind::relationships>(std::move(list));
  });
}

Answer handle_related_rows(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::related_rows>();
  auto rel = find_relationship(engine.database.connection, args.relationship);
  if (!rel) return std::unexpected(to_command_error(rel.error()));
  auto near_sight = table_rights_for(engine, caller.user_id, caller.full_rights, args.table);
  if (!near_sight) return std::unexpected(near_sight.error());
  std::optional<std::string> far;
  if (rel->from.table == args.table) {
    far = rel->to.table;
  } else if (rel->to.table == args.table) {
    far = rel->from.table;
  }
  // On neither side the far sight stays unrestricted; the reading then refuses the table.
  Sight far_sight;
  if (far) {
    if (auto gate =
            check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{ClassKind::ReadTable, *far});
        !gate) {
      return std::unexpected(gate.error());
    }
    auto seen = table_rights_for(engine, caller.user_id, caller.full_rights, *far);
    if (!seen) return std::unexpected(seen.error());
    far_sight = std::move(*seen);
  }
  const RelatedRequest request{args.table, args.id, args.sort, args.offset, args.limit};
  auto page = read_related_rows(engine.database.connection, *rel, request, *near_sight, far_sight);
  if (!page) return std::unexpected(to_command_error(page.error()));
  if (far) {
    if (auto shown = show_page_versions(engine.database.connection, *far, sight_key(far_sight.hidden), *page,
                                        &engine.read_memo.statements());
        !shown) {
      return std::unexpected(to_command_error(shown.error()));
    }
  }
  return Response::make<ResponseKind::rows>(std::move(*page));
}

Answer handle_save_relationship(Engine& engine, const Caller&, const Command& c) {
  const Connection& db = engine.database.connection;
  auto stored = store_relationship(db, engine.schema_settings, c.args<kinds::save_relationship>().relationship);
  if (!stored) return std::unexpected(to_command_error(stored.error()));
  if (auto views = rebuild_all_views(db, engine.schema_settings.compile); !views) {
    return std::unexpected(to_command_error(views.error()));
  }
  return Response::make<ResponseKind::relationship>(std::move(*stored));
}

Answer handle_delete_relationship(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::delete_relationship>();
  const Connection& db = engine.database.connection;
  if (auto done = remove_relationship(db, engine.schema_settings, args.name, args.take_dependants); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  if (auto views = rebuild_all_views(db, engine.schema_settings.compile); !views) {
    return std::unexpected(to_command_error(views.error()));
  }
  return Response::make<ResponseKind::done>();
}

}  // namespace velk::core::engine

// The handlers of the account, role, grant and device commands; the administer gate ran before
// them, so what is left here is keeping a signed-in person from locking themselves out.
#include "core/engine/handlers/designs/people_handlers.hpp"

#include <string_view>

#include "core/data/history/history_upkeep.hpp"
#include "core/engine/basics/answer_with.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/people/role_grants.hpp"
#include "core/people/sign_in_check.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/value/said/said_build.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

// A person at a desk may not delete, suspend or re-role the account they are signed in with;
// the person at the computer holding the file has no account and is never refused.
std::optional<CommandError> refuse_self(const Caller& caller, std::int64_t target, std::string_view key,
                                        std::string_view text) {
  if (caller.full_rights || caller.user_id != target) return std::nullopt;
  return CommandError::invalid(std::string(text)).with_said(said(key));
}

}  // namespace

Answer handle_list_users(Engine& engine, const Caller&, const Command&) {
  return answer_with(read_users(engine.database.connection),
                     [](Users users) { return Response::make<ResponseKind::users>(std::move(users)); });
}

Answer handle_create_user(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::create_user>();
  return answer_with(add_user(engine.database.connection, args.login, args.display_name, args.password, args.role),
                     [](std::int64_t id) { return Response::make<ResponseKind::user_id>(id); });
}

Answer handle_set_password(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::set_password>();
  return done_or(change_password(engine.database.connection, args.user_id, args.password));
}

Answer handle_set_own_password(Engine& engine, const Caller& caller, const Command& c) {
  if (caller.full_rights) {
    return std::unexpected(
        CommandError::invalid("the person at the computer holding the file has no account of their own "
                              "— passwords are set per account on the People screen")
            .with_said(said("people.ownerHasNoAccount")));
  }
  const auto& args = c.args<kinds::set_own_password>();
  const Connection& db = engine.database.connection;
  // The current password is judged first, so a wrong one is what a request with two faults hears.
  auto right = verify_password(db, caller.user_id, args.current);
  if (!right) return std::unexpected(to_command_error(right.error()));
  if (!*right) {
    return std::unexpected(
        CommandError::invalid("the current password is not right — type the one you sign in with today")
            .with_said(said("people.wrongPassword")));
  }
  return done_or(change_password(db, caller.user_id, args.password));
}

Answer handle_set_user_active(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::set_user_active>();
  if (auto refused = refuse_self(caller, args.user_id, "people.suspendSelf",
                                 "you cannot suspend the account you are signed in with — ask another administrator, "
                                 "or do it on the host computer")) {
    return std::unexpected(std::move(*refused));
  }
  if (auto done = change_user_active(engine.database.connection, args.user_id, args.active); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  if (!args.active) release_user_locks(engine, args.user_id);
  return Response::make<ResponseKind::done>();
}

Answer handle_set_user_role(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::set_user_role>();
  if (auto refused = refuse_self(caller, args.user_id, "people.reroleSelf",
                                 "you cannot change your own role while signed in with it — ask another "
                                 "administrator, or do it on the host computer")) {
    return std::unexpected(std::move(*refused));
  }
  return done_or(change_user_role(engine.database.connection, args.user_id, args.role));
}

Answer handle_delete_user(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::delete_user>();
  if (auto refused = refuse_self(caller, args.user_id, "people.deleteSelf",
                                 "you cannot delete the account you are signed in with — ask another administrator, "
                                 "or do it on the host computer")) {
    return std::unexpected(std::move(*refused));
  }
  if (auto done = remove_user(engine.database.connection, args.user_id); !done) {
    return std::unexpected(to_command_error(done.error()));
  }
  release_user_locks(engine, args.user_id);
  return Response::make<ResponseKind::done>();
}

Answer handle_list_roles(Engine& engine, const Caller&, const Command&) {
  return answer_with(read_roles(engine.database.connection),
                     [](Roles roles) { return Response::make<ResponseKind::roles>(std::move(roles)); });
}

Answer handle_describe_role(Engine& engine, const Caller&, const Command& c) {
  return answer_with(describe_role(engine.database.connection, c.args<kinds::describe_role>().role),
                     [](RoleDef def) { return Response::make<ResponseKind::role>(std::move(def)); });
}

Answer handle_grant(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::grant>();
  const Connection& db = engine.database.connection;
  std::set<std::string> remembered;
  if (!args.field_access.empty()) {
    // Asked only when there is access to check; a missing table is reported by the grant itself.
    if (auto exists = table_exists(db, args.table); exists && *exists) {
      auto idents = remembered_field_idents(db, args.table);
      if (!idents) return std::unexpected(to_command_error(idents.error()));
      remembered = std::move(*idents);
    }
  }
  std::optional<std::string_view> filter;
  if (args.filter) filter = *args.filter;
  return done_or(grant_table(
      db, TableGrantRequest{args.role, args.table, args.permissions, filter, args.field_access, remembered}));
}

Answer handle_grant_app(Engine& engine, const Caller&, const Command& c) {
  const auto& args = c.args<kinds::grant_app>();
  return done_or(grant_app(engine.database.connection, args.role, args.app, args.permissions));
}

Answer handle_list_devices(Engine& engine, const Caller&, const Command&) {
  return answer_with(read_devices(engine.database.connection),
                     [](Devices devices) { return Response::make<ResponseKind::devices>(std::move(devices)); });
}

Answer handle_revoke_device(Engine& engine, const Caller&, const Command& c) {
  return done_or(revoke_device_by_id(engine.database.connection, c.args<kinds::revoke_device>().device_id));
}

}  // namespace velk::core::engine

// The handlers of the account, role, grant and device commands.
#pragma once

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::engine {

Answer handle_list_users(Engine&, const Caller&, const Command&);
Answer handle_create_user(Engine&, const Caller&, const Command&);
Answer handle_set_password(Engine&, const Caller&, const Command&);
Answer handle_set_own_password(Engine&, const Caller&, const Command&);
Answer handle_set_user_active(Engine&, const Caller&, const Command&);
Answer handle_set_user_role(Engine&, const Caller&, const Command&);
Answer handle_delete_user(Engine&, const Caller&, const Command&);
Answer handle_list_roles(Engine&, const Caller&, const Command&);
Answer handle_describe_role(Engine&, const Caller&, const Command&);
Answer handle_grant(Engine&, const Caller&, const Command&);
Answer handle_grant_app(Engine&, const Caller&, const Command&);
Answer handle_list_devices(Engine&, const Caller&, const Command&);
Answer handle_revoke_device(Engine&, const Caller&, const Command&);

}  // namespace velk::core::engine

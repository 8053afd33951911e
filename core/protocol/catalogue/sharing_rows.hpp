// The commands of sharing one database: record locks, catching up on news, the maintenance hold and how a
// desk's request stands, one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins
// every area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so
// that a command added to another area does not compile it again.
#pragma once

#include "core/data/writing/edit_args.hpp"
#include "core/people/people_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_SHARING_COMMANDS(X) \
  X(lock_record, 94, LockRecord, TableRecordArgs, lock, record_lock, none, v1_4_1, none, none, none, none, call(lockRecord, table, id), handle_lock_record) \
  X(unlock_record, 95, UnlockRecord, TableRecordArgs, done, record_lock, none, v1_4_1, none, none, none, none, call(unlockRecord, table, id), handle_unlock_record) \
  X(catch_up, 96, CatchUp, CatchUpArgs, news, open_read, none, v1_4_1, none, none, none, none, call(catchUp, seen), handle_catch_up) \
  X(enter_maintenance, 97, EnterMaintenance, EnterMaintenanceArgs, maintenance, maintenance, none, v1_4_1, none, none, none, none, call(enterMaintenance, force), handle_enter_maintenance) \
  X(leave_maintenance, 98, LeaveMaintenance, NoArgs, maintenance, maintenance, none, v1_4_1, none, none, none, none, call(leaveMaintenance), handle_leave_maintenance) \
  X(request_state, 109, RequestState, RequestStateArgs, request_state, open_read, none, v1_7_7, none, none, none, none, none, handle_request_state)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_SHARING_COMMANDS)
}  // namespace velk::core::protocol

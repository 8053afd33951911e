// The commands of sharing one database: record locks, catching up on news, the maintenance hold and how a desk's
// request stands, one row each, in the columns core/protocol/command_columns.hpp names;
// core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes this
// list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/data/writing/edit_args.hpp"
#include "core/people/people_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_SHARING_COMMANDS(X) \
  VELK_COMMAND(X, lock_record, number(94), variant(LockRecord), args(TableRecordArgs), \
               answer(lock), rights(record_lock), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(lockRecord, table, id)), handler(handle_lock_record)) \
  VELK_COMMAND(X, unlock_record, number(95), variant(UnlockRecord), args(TableRecordArgs), \
               answer(done), rights(record_lock), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(unlockRecord, table, id)), handler(handle_unlock_record)) \
  VELK_COMMAND(X, catch_up, number(96), variant(CatchUp), args(CatchUpArgs), \
               answer(news), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(catchUp, seen)), handler(handle_catch_up)) \
  VELK_COMMAND(X, enter_maintenance, number(97), variant(EnterMaintenance), args(EnterMaintenanceArgs), \
               answer(maintenance), rights(maintenance), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(enterMaintenance, force)), handler(handle_enter_maintenance)) \
  VELK_COMMAND(X, leave_maintenance, number(98), variant(LeaveMaintenance), args(NoArgs), \
               answer(maintenance), rights(maintenance), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(leaveMaintenance)), handler(handle_leave_maintenance)) \
  VELK_COMMAND(X, request_state, number(109), variant(RequestState), args(RequestStateArgs), \
               answer(request_state), rights(open_read), notice(none), since(v1_7_7), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_request_state))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_SHARING_COMMANDS)
}  // namespace velk::core::protocol

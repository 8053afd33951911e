// The commands of the database as a whole: its name, its sharing on opening, and a ping, one row each, in the
// columns core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every area's rows. A
// file that names one of these kinds includes this list, not the whole catalogue, so that a command added to
// another area does not compile it again.
#pragma once

#include <string>

#include "core/json/json.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/schema/tables/database_args.hpp"

namespace velk::core::protocol {

// ping carries a token that travels unchanged into the pong answer.
struct PingArgs {
  std::string token;
  bool operator==(const PingArgs&) const = default;
};

constexpr auto describe(json::For<PingArgs>) {
  return json::record("PingArgs", json::member("token", &PingArgs::token));
}

}  // namespace velk::core::protocol

// clang-format off
#define VELK_DATABASE_COMMANDS(X) \
  VELK_COMMAND(X, ping, number(0), variant(Ping), args(PingArgs), \
               answer(pong), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_ping)) \
  VELK_COMMAND(X, describe_database, number(1), variant(DescribeDatabase), args(NoArgs), \
               answer(database), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(info)), handler(handle_describe_database)) \
  VELK_COMMAND(X, rename_database, number(2), variant(RenameDatabase), args(RenameDatabaseArgs), \
               answer(done), rights(schema_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(renameDatabase, display_name)), handler(handle_rename_database)) \
  VELK_COMMAND(X, set_share_on_open, number(3), variant(SetShareOnOpen), args(SetShareOnOpenArgs), \
               answer(done), rights(schema_change), notice(none), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(setShareOnOpen, on)), handler(handle_set_share_on_open))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_DATABASE_COMMANDS)
}  // namespace velk::core::protocol

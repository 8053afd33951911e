// The commands of the database as a whole: its name, its sharing on opening, and a ping, one row each, in the
// columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of
// these kinds includes this list, not the whole catalogue, so that a command added to another area does not
// compile it again.
#pragma once

#include <string>

#include "core/json/json.hpp"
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
  X(ping, 0, Ping, PingArgs, pong, open_read, none, v1_4_1, none, none, none, none, none, handle_ping) \
  X(describe_database, 1, DescribeDatabase, NoArgs, database, open_read, none, v1_4_1, none, none, none, none, call(info), handle_describe_database) \
  X(rename_database, 2, RenameDatabase, RenameDatabaseArgs, done, schema_change, none, v1_4_1, none, none, none, none, call(renameDatabase, display_name), handle_rename_database) \
  X(set_share_on_open, 3, SetShareOnOpen, SetShareOnOpenArgs, done, schema_change, none, v1_7_4, none, none, none, none, call(setShareOnOpen, on), handle_set_share_on_open)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_DATABASE_COMMANDS)
}  // namespace velk::core::protocol

// Response: the answers the engine builds today, and the text of an answer or a refusal.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/engine/table_def_seam.hpp"
#include "core/protocol/command_error.hpp"
#include "core/protocol/engine_state.hpp"

namespace velk::core {

namespace response {
struct Pong {
  std::string token;
  bool operator==(const Pong&) const = default;
};
struct Done {
  bool operator==(const Done&) const = default;
};
}  // namespace response

using Response = std::variant<response::Pong, DatabaseInfo, std::vector<EngineTableSummary>, EngineTableDef, Lock,
                              News, MaintenanceState, response::Done>;

// The wire name of an answer: "pong", "database", "tables", "table", "lock", "news", "maintenance", "done".
std::string_view response_name(const Response& r);

// {"response":name,"data":...} in compact form.
void write_response(const Response& r, std::string& out);
// {"error":name,"data":{...}} in compact form.
void write_command_error(const CommandError& e, std::string& out);

// The diagnostic form quoted by internal errors: the kind in CamelCase and its payload.
std::string response_debug_text(const Response& r);

}  // namespace velk::core

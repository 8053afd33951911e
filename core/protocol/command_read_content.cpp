// Command payloads read from held content.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::protocol::command_json {

template bool Kinds::read_payload(json::ContentRoad, std::size_t, Command&);

}  // namespace velk::core::protocol::command_json

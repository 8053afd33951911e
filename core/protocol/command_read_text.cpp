// Command payloads read straight from text.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::protocol::command_json {

template bool Kinds::read_payload(json::TextRoad, std::size_t, Command&);

}  // namespace velk::core::protocol::command_json

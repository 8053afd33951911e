// Command payloads read from a parsed value tree.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::command_json {

template bool Kinds::read_payload(json::TreeRoad, std::size_t, Command&);

}  // namespace velk::core::command_json

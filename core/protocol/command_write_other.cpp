// Commands written as indented text.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::protocol::command_json {

template void write(json::IndentedWriter&, const Command&);

}  // namespace velk::core::protocol::command_json

// Commands written as indented text.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::command_json {

template void write(json::IndentedWriter&, const Command&);

}  // namespace velk::core::command_json

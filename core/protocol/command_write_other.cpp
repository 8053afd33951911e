// Commands written as indented text and as a value tree.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::command_json {

template void write(json::IndentedWriter&, const Command&);
template void write(json::TreeWriter&, const Command&);

}  // namespace velk::core::command_json

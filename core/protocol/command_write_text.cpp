// Commands written as compact text, and counted.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::protocol::command_json {

template void write(json::CompactWriter&, const Command&);
template void write(json::CountingWriter&, const Command&);

}  // namespace velk::core::protocol::command_json

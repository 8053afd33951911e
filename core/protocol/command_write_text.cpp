// Commands written as compact text, and counted.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::command_json {

template void write(json::CompactWriter&, const Command&);
template void write(json::CountingWriter&, const Command&);

}  // namespace velk::core::command_json

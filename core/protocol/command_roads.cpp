// Command payloads read from text and from held content, and commands written as compact and indented
// text and counted: the tables by kind of each road, whose readers and writers each area compiles.
#include "core/protocol/command_payloads.hpp"

namespace velk::core::protocol::command_json {

template bool Kinds::read_payload(json::TextRoad, std::size_t, Command&);
template bool Kinds::read_payload(json::ContentRoad, std::size_t, Command&);
template void write(json::CompactWriter&, const Command&);
template void write(json::CountingWriter&, const Command&);
template void write(json::IndentedWriter&, const Command&);

}  // namespace velk::core::protocol::command_json

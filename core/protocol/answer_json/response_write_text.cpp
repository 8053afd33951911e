// Responses written as compact text, and counted.
#include "core/protocol/answer_json/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template void write(json::CompactWriter&, const Response&);
template void write(json::CountingWriter&, const Response&);

}  // namespace velk::core::protocol::response_json

// Responses written as indented text.
#include "core/protocol/answer_json/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template void write(json::IndentedWriter&, const Response&);

}  // namespace velk::core::protocol::response_json

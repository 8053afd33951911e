// Responses written as indented text.
#include "core/protocol/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template void write(json::IndentedWriter&, const Response&);

}  // namespace velk::core::protocol::response_json

// Responses written as indented text and as a value tree.
#include "core/protocol/response_payloads.hpp"

namespace velk::core::response_json {

template void write(json::IndentedWriter&, const Response&);
template void write(json::TreeWriter&, const Response&);

}  // namespace velk::core::response_json

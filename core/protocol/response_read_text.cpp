// Response payloads read straight from text.
#include "core/protocol/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template bool Kinds::read_payload(json::TextRoad, std::size_t, Response&);

}  // namespace velk::core::protocol::response_json

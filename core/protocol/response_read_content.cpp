// Response payloads read from held content.
#include "core/protocol/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template bool Kinds::read_payload(json::ContentRoad, std::size_t, Response&);

}  // namespace velk::core::protocol::response_json

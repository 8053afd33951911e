// Response payloads read from a parsed value tree.
#include "core/protocol/response_payloads.hpp"

namespace velk::core::response_json {

template bool Kinds::read_payload(json::TreeRoad, std::size_t, Response&);

}  // namespace velk::core::response_json

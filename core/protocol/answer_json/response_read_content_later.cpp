// Response payloads read from held content: the later half of the kinds.
#include "core/protocol/answer_json/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template bool payload_readers::read_payload_among<json::ContentRoad, later_kinds_from, response_kind_count>(
    json::ContentRoad, std::size_t, Response&);

}  // namespace velk::core::protocol::response_json

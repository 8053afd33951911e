// Response payloads read straight from text: the road, and the first half of the kinds.
#include "core/protocol/answer_json/response_payloads.hpp"

namespace velk::core::protocol::response_json {

template bool Kinds::read_payload(json::TextRoad, std::size_t, Response&);
template bool payload_readers::read_payload_among<json::TextRoad, 0, later_kinds_from>(json::TextRoad, std::size_t,
                                                                                       Response&);

}  // namespace velk::core::protocol::response_json

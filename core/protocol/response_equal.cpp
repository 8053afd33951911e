// Two answers compared, kind and data: apart from response.cpp, whose compile it would lengthen by a tenth.
#include "core/protocol/response.hpp"

namespace velk::core::protocol {

bool Response::operator==(const Response& other) const { return held() == other.held(); }

}  // namespace velk::core::protocol

// Response's members and every kind's make, data, data_if and data_to_change, compiled once for the whole program
// (its comparison in response_equal.cpp, so that neither file is a long compile).
#include "core/protocol/response.hpp"

#include <new>
#include <utility>

namespace velk::core::protocol {

static_assert(sizeof(ResponseData) <= response_data_room,
              "an answer's record outgrew the room a Response keeps: raise response_data_room in response.hpp");
static_assert(alignof(ResponseData) <= response_data_alignment,
              "an answer's record needs a stricter alignment: raise response_data_alignment in response.hpp");

ResponseData& Response::held() { return *std::launder(reinterpret_cast<ResponseData*>(room_)); }
const ResponseData& Response::held() const { return *std::launder(reinterpret_cast<const ResponseData*>(room_)); }
const ResponseData& Response::all_data() const { return held(); }

Response::Response() : Response(make<ResponseKind::done>()) {}
Response::Response(const Response& other) { new (room_) ResponseData(other.held()); }
Response::Response(Response&& other) noexcept { new (room_) ResponseData(std::move(other.held())); }
// A copy, then a move, as a Command assigns: the variant's own copy assignment is a case for every
// pair of kinds, a third of this file's compile on its own.
Response& Response::operator=(const Response& other) {
  if (this != &other) {
    Response copy(other);
    *this = std::move(copy);
  }
  return *this;
}
// An answer moved into itself keeps its data, as a Command does; the variant's own would leave it empty.
Response& Response::operator=(Response&& other) noexcept {
  if (this != &other) held() = std::move(other.held());
  return *this;
}
Response::~Response() { held().~ResponseData(); }
Response::Response(ResponseData data) { new (room_) ResponseData(std::move(data)); }

ResponseKind Response::kind() const { return static_cast<ResponseKind>(held().index()); }

template <ResponseKind K>
Response Response::make(ResponseDataOf<K> data) {
  return Response(ResponseData(std::in_place_index<static_cast<std::size_t>(K)>, std::move(data)));
}

template <ResponseKind K>
const ResponseDataOf<K>& Response::data() const {
  return std::get<static_cast<std::size_t>(K)>(held());
}

template <ResponseKind K>
const ResponseDataOf<K>* Response::data_if() const {
  return std::get_if<static_cast<std::size_t>(K)>(&held());
}

template <ResponseKind K>
ResponseDataOf<K>& Response::data_to_change() {
  return std::get<static_cast<std::size_t>(K)>(held());
}

#define VELK_INSTANTIATE(kind_name, variant_name, record, ...)                                                \
  template Response Response::make<ResponseKind::kind_name>(ResponseDataOf<ResponseKind::kind_name>);         \
  template const ResponseDataOf<ResponseKind::kind_name>& Response::data<ResponseKind::kind_name>() const;    \
  template const ResponseDataOf<ResponseKind::kind_name>* Response::data_if<ResponseKind::kind_name>() const; \
  template ResponseDataOf<ResponseKind::kind_name>& Response::data_to_change<ResponseKind::kind_name>();
VELK_RESPONSE_CATALOGUE(VELK_INSTANTIATE)
#undef VELK_INSTANTIATE

}  // namespace velk::core::protocol

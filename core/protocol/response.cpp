// Response's members and every kind's make, data, data_if and data_to_change, compiled once for the whole program.
#include "core/protocol/response.hpp"

namespace velk::core::protocol {

Response::Response() : Response(make<ResponseKind::done>()) {}
Response::Response(const Response&) = default;
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(const Response&) = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;
Response::Response(ResponseData data) : data_(std::move(data)) {}

ResponseKind Response::kind() const { return static_cast<ResponseKind>(data_.index()); }

bool Response::operator==(const Response&) const = default;

template <ResponseKind K>
Response Response::make(ResponseDataOf<K> data) {
  return Response(ResponseData(std::in_place_index<static_cast<std::size_t>(K)>, std::move(data)));
}

template <ResponseKind K>
const ResponseDataOf<K>& Response::data() const {
  return std::get<static_cast<std::size_t>(K)>(data_);
}

template <ResponseKind K>
const ResponseDataOf<K>* Response::data_if() const {
  return std::get_if<static_cast<std::size_t>(K)>(&data_);
}

template <ResponseKind K>
ResponseDataOf<K>& Response::data_to_change() {
  return std::get<static_cast<std::size_t>(K)>(data_);
}

#define VELK_INSTANTIATE(kind_name, variant_name, record, ...)                                                \
  template Response Response::make<ResponseKind::kind_name>(ResponseDataOf<ResponseKind::kind_name>);         \
  template const ResponseDataOf<ResponseKind::kind_name>& Response::data<ResponseKind::kind_name>() const;    \
  template const ResponseDataOf<ResponseKind::kind_name>* Response::data_if<ResponseKind::kind_name>() const; \
  template ResponseDataOf<ResponseKind::kind_name>& Response::data_to_change<ResponseKind::kind_name>();
VELK_RESPONSE_CATALOGUE(VELK_INSTANTIATE)
#undef VELK_INSTANTIATE

}  // namespace velk::core::protocol

// The template bodies of reading a Response's payload and writing a Response, instantiated one road per
// file: all response kinds at once on every road in one file took more memory than a build machine has.
#pragma once

#include <array>
#include <utility>

#include "core/json/envelope.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::protocol::response_json {
namespace payload_readers {

template <std::size_t I, class R>
bool read_data_at(R r, Response& out) {
  constexpr auto kind = static_cast<ResponseKind>(I);
  using D = ResponseDataOf<kind>;
  constexpr std::string_view variant = response_variant_names[I];
  if constexpr (std::is_same_v<D, NoData>) {
    if (!envelope::read_unit_payload(r, "Response", variant)) return false;
    out = Response::make<kind>();
    return true;
  } else {
    D data{};
    if constexpr (is_answer_record<D>) {
      if (!envelope::read_struct_payload(r, data, "Response", variant)) return false;
    } else {
      if (!json::Codec<D>::read(r, data)) return false;
    }
    out = Response::make<kind>(std::move(data));
    return true;
  }
}

template <class R, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<bool (*)(R, Response&), sizeof...(I)>{&read_data_at<I, R>...};
}

template <class R>
inline constexpr auto readers = make_readers<R>(std::make_index_sequence<response_kind_count>{});

}  // namespace payload_readers

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Response& out) {
  return payload_readers::readers<R>[kind](r, out);
}

template <class W>
void write(W& w, const Response& v) {
  w.begin_object();
  w.key("response");
  w.string(v.name());
  std::visit(
      [&](const auto& data) {
        using D = std::remove_cvref_t<decltype(data)>;
        if constexpr (!std::is_same_v<D, NoData>) {
          w.key("data");
          json::write(w, data);
        }
      },
      v.all_data());
  w.end_object();
}

}  // namespace velk::core::protocol::response_json

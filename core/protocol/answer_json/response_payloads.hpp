// The template bodies of reading a Response's payload and writing a Response, instantiated one road per
// file, and a reading road in two halves of the kinds: all response kinds at once on every road in
// one file took more memory than a build machine has.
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

template <class R, std::size_t First, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<bool (*)(R, Response&), sizeof...(I)>{&read_data_at<First + I, R>...};
}

// The readers of the kinds from First up to Past on one road. Every kind's reader on one road in
// one file was a compile of 16 s, longer than any other file's; each of two halves takes about half.
template <class R, std::size_t First, std::size_t Past>
bool read_payload_among(R r, std::size_t kind, Response& out) {
  static constexpr auto readers = make_readers<R, First>(std::make_index_sequence<Past - First>{});
  return readers[kind - First](r, out);
}

}  // namespace payload_readers

// The later kinds' records are the larger (reports, queries, history, messages): three fifths of the
// kinds before them make two halves that take about as long.
inline constexpr std::size_t later_kinds_from = response_kind_count * 3 / 5;

// Each half is compiled in the file that names it (response_read_text.cpp and
// response_read_text_later.cpp; the same for held content), not wherever a road is read.
namespace payload_readers {
extern template bool read_payload_among<json::TextRoad, 0, later_kinds_from>(json::TextRoad, std::size_t, Response&);
extern template bool read_payload_among<json::TextRoad, later_kinds_from, response_kind_count>(json::TextRoad,
                                                                                               std::size_t, Response&);
extern template bool read_payload_among<json::ContentRoad, 0, later_kinds_from>(json::ContentRoad, std::size_t,
                                                                                Response&);
extern template bool read_payload_among<json::ContentRoad, later_kinds_from, response_kind_count>(json::ContentRoad,
                                                                                                  std::size_t,
                                                                                                  Response&);
}  // namespace payload_readers

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Response& out) {
  if (kind < later_kinds_from) return payload_readers::read_payload_among<R, 0, later_kinds_from>(r, kind, out);
  return payload_readers::read_payload_among<R, later_kinds_from, response_kind_count>(r, kind, out);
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

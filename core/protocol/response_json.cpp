// Reading and writing answers: the envelope around the catalogue's data.
#include "core/protocol/response_json.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/protocol/envelope.hpp"

namespace velk::core {

std::size_t response_kind_from_name(std::string_view name) { return response_json::Kinds::names().find(name); }

namespace response_json {
namespace {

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

}  // namespace

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Response& out) {
  return readers<R>[kind](r, out);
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

template void write(json::CompactWriter&, const Response&);
template void write(json::IndentedWriter&, const Response&);
template void write(json::CountingWriter&, const Response&);
template void write(json::TreeWriter&, const Response&);
template bool Kinds::read_payload(json::TextRoad, std::size_t, Response&);
template bool Kinds::read_payload(json::ContentRoad, std::size_t, Response&);
template bool Kinds::read_payload(json::TreeRoad, std::size_t, Response&);

}  // namespace response_json

json::Result<void> write_response(const Response& v, std::string& out) {
  json::CompactWriter w(out);
  response_json::write(w, v);
  if (w.error()) return std::unexpected(*w.error());
  return {};
}

json::Result<std::string> response_to_json_text(const Response& v) {
  std::string out;
  if (auto written = write_response(v, out); !written) return std::unexpected(written.error());
  return out;
}

bool response_from_json(json::TextReader& rd, Response& out) {
  return envelope::read<response_json::Kinds>(json::TextRoad{&rd}, out);
}

json::Result<Response> response_from_text(std::string_view text) {
  json::TextReader rd(text);
  Response out;
  if (!response_from_json(rd, out) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(json::msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

}  // namespace velk::core

namespace velk::core::json {

template <class R>
bool Codec<Response>::read(R r, Response& out) {
  return envelope::read<response_json::Kinds>(r, out);
}

template bool Codec<Response>::read(TextRoad, Response&);
template bool Codec<Response>::read(ContentRoad, Response&);
template bool Codec<Response>::read(TreeRoad, Response&);

}  // namespace velk::core::json

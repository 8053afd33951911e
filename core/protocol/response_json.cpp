// Reading and writing answers: the envelope around the catalogue's data.
#include "core/protocol/response_json.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/json/envelope.hpp"

namespace velk::core::protocol {

namespace {
constexpr std::size_t short_answer = 128;
}  // namespace

std::size_t response_kind_from_name(std::string_view name) { return response_json::Kinds::names().find(name); }

json::Result<void> write_response(const Response& v, std::string& out) {
  // Room for a short answer at once, so the text does not grow twice before it is long enough.
  out.reserve(out.size() + short_answer);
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

}  // namespace velk::core::protocol

namespace velk::core::json {
using namespace protocol;

template <class R>
bool Codec<Response>::read(R r, Response& out) {
  return envelope::read<response_json::Kinds>(r, out);
}

template bool Codec<Response>::read(TextRoad, Response&);
template bool Codec<Response>::read(ContentRoad, Response&);

}  // namespace velk::core::json

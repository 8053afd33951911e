// Response as JSON: {"response":name,"data":...} ({"response":"done"} alone), read back by a desk.
#pragma once

#include <string>

#include "core/json/json.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::protocol {

// The kind of a name, compared exactly; json::no_name when it is none of the 57.
std::size_t response_kind_from_name(std::string_view name);

namespace response_json {

struct Kinds {
  static constexpr std::string_view type = "Response";
  static constexpr std::string_view tag = "response";
  static constexpr std::string_view content = "data";
  static json::NameSet names() { return json::NameSet{"Response", response_names}; }
  static bool is_unit(std::size_t kind) { return kind == static_cast<std::size_t>(ResponseKind::done); }
  template <class R>
  static bool read_payload(R r, std::size_t kind, Response& out);
};

template <class W>
void write(W& w, const Response& v);

}  // namespace response_json

// Appends the answer's compact text; fails only for a kind whose data cannot be written yet.
json::Result<void> write_response(const Response& v, std::string& out);
// The page's road: the answer as text.
json::Result<std::string> response_to_json_text(const Response& v);
// A desk reading a host's answer at the reader's position.
bool response_from_json(json::TextReader& rd, Response& out);
json::Result<Response> response_from_text(std::string_view text);

}  // namespace velk::core::protocol

namespace velk::core::json {

template <>
struct Codec<protocol::Response> {
  template <class W>
  static void write(W& w, const protocol::Response& v) {
    protocol::response_json::write(w, v);
  }
  template <class R>
  static bool read(R r, protocol::Response& out);
};

}  // namespace velk::core::json

// The one answer of a call, and the JSON text it travels back to the page as.
#pragma once

#include <string>

#include "shell/json_tree.hpp"

namespace velk::shell {

struct Reply {
  bool ok = true;  // resolve with the value, or reject with it
  Json value;      // a window command's answer
  // An engine answer, as the engine wrote it: handed on unchanged, keys in the engine's order.
  std::string text;

  static Reply resolve(Json v = nullptr) { return {true, std::move(v), {}}; }
  static Reply reject(Json v) { return {false, std::move(v), {}}; }
  static Reply resolve_text(std::string written) { return {true, nullptr, std::move(written)}; }
};

// The text of a JSON value sent to the page. Every answer goes through here, so the writer can
// change in one place.
std::string page_json_text(const Json& value);

// The text of the reply's value: the engine's own text, else the value written.
std::string reply_value_text(const Reply& reply);

// The window bridge's envelope: {"ok": value} or {"error": value}.
std::string reply_envelope_text(const Reply& reply);

}  // namespace velk::shell

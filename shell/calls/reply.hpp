// The one answer of a call: whether it resolves or rejects, and the JSON text it travels back as.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/json/json.hpp"

namespace velk::core::value {
struct CommandError;
}

namespace velk::shell {

struct Reply {
  bool ok = true;             // resolve with the value, or reject with it
  std::string text = "null";  // the value's JSON text, as written once and handed on unchanged

  static Reply resolve() { return {}; }
  static Reply resolve_text(std::string written) { return {true, std::move(written)}; }
  static Reply reject_text(std::string written) { return {false, std::move(written)}; }
  // A refusal in words: the page gets the message as a JSON string.
  static Reply reject(std::string_view message);
  // A refusal the page reads as the engine's: {"error":kind,"data":{...}}.
  static Reply refuse(const core::value::CommandError& error);

  // An answer record, written by core's writer; a path that is not valid Unicode rejects instead.
  template <class T>
  static Reply resolve(const T& answer) {
    std::string written;
    if (auto w = core::json::write_text(answer, written); !w) return reject(w.error().text());
    return resolve_text(std::move(written));
  }
};

// The window bridge's envelope: {"ok": value} or {"error": value}.
std::string reply_envelope_text(const Reply& reply);

}  // namespace velk::shell

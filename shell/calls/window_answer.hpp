// What a window command's handler gives back: the answer record its row declares, or a refusal
// already written as the page reads it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/expected.hpp"
#include "core/json/codec.hpp"
#include "shell/calls/reply.hpp"

namespace velk::shell {

// A refusal's JSON text: a message as a string, or a record such as a CommandError.
struct Refusal {
  std::string text;
};

template <class T>
using Answer = velk::Expected<T, Refusal>;

// Refusals, for `return refused(...)` from any handler.
inline std::unexpected<Refusal> refused(std::string_view message) {
  return std::unexpected(Refusal{Reply::reject(message).text});
}
inline std::unexpected<Refusal> refused(const core::value::CommandError& error) {
  return std::unexpected(Refusal{Reply::refuse(error).text});
}
// A refusal that is a record of its own (written as it is described).
template <class T>
std::unexpected<Refusal> refused_with(const T& record) {
  return std::unexpected(Refusal{Reply::resolve(record).text});
}
// A refusal as the engine wrote it, handed on unchanged.
inline std::unexpected<Refusal> refused_as_written(std::string text) {
  return std::unexpected(Refusal{std::move(text)});
}

// The answer of a command that answers nothing: null.
struct Nothing {
  bool operator==(const Nothing&) const = default;
};

// An answer already written by the engine and handed on unchanged; `Of` is the record it holds,
// for the page's types.
template <class Of>
struct Written {
  std::string text;
};

}  // namespace velk::shell

namespace velk::core::json {

template <>
struct Codec<shell::Nothing> {
  template <class W>
  static void write(W& w, const shell::Nothing&) {
    w.null();
  }
};

template <class Of>
struct Codec<shell::Written<Of>> {
  template <class W>
  static void write(W& w, const shell::Written<Of>& v) {
    w.number_text(v.text);  // a whole value's text, placed as it stands
  }
};

}  // namespace velk::core::json

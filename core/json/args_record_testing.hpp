// Reading a described record as the content of one variant of a tagged record (a command's
// arguments): an object only, named "struct variant Command::SaveFind" in refusals.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::core::json {

template <class T, class R>
bool read_variant_content(R r, T& out, std::string_view enumeration, std::string_view variant) {
  return read_fields(r, out, desc_of<T>.members, Expect{"struct variant ", enumeration, "::", variant}, false);
}

// One argument record from a whole JSON document (the sharing wire's road).
template <class T>
Result<T> args_from_text(std::string_view text, std::string_view variant) {
  TextReader rd(text);
  T out{};
  if (!read_variant_content(TextRoad{&rd}, out, "Command", variant) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

// One argument record from buffered content (the road of "args" met before "command").
template <class T>
Result<T> args_from_content(const Content& content, std::string_view variant) {
  Failure failure;
  T out{};
  if (!read_variant_content(ContentRoad{&content, &failure}, out, "Command", variant)) {
    return std::unexpected(std::move(failure.error));
  }
  return out;
}

}  // namespace velk::core::json

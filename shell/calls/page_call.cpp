// Reading the envelope of a page's call with the pull reader.
#include "shell/calls/page_call.hpp"

#include "core/json/text_reader.hpp"

namespace velk::shell {

std::optional<PageCall> read_page_call(std::string_view text) {
  core::json::TextReader rd(text);
  if (rd.peek_ws() != '{' || !rd.enter()) return std::nullopt;
  rd.eat();
  std::optional<std::string> name;
  std::string_view args = "{}";
  bool first = true;
  for (;;) {
    const int more = rd.map_next(first);
    if (more < 0) return std::nullopt;
    if (more == 0) break;
    std::string_view key;
    if (!rd.map_key(key) || !rd.map_colon()) return std::nullopt;
    if (key == "name") {
      std::string_view value;
      if (rd.peek_ws() != '"') {
        name.reset();
        if (!rd.skip_value()) return std::nullopt;
        // A later "name" may still stand; a last one that is not a string is refused below.
        continue;
      }
      rd.eat();
      if (!rd.string(value)) return std::nullopt;
      name = std::string(value);
    } else if (key == "args") {
      rd.peek_ws();
      const std::size_t from = rd.offset();
      if (!rd.skip_value()) return std::nullopt;
      args = text.substr(from, rd.offset() - from);
    } else if (!rd.skip_value()) {
      return std::nullopt;
    }
  }
  if (!rd.map_end() || !rd.finish() || !name) return std::nullopt;
  rd.leave();
  return PageCall{std::move(*name), args};
}

}  // namespace velk::shell

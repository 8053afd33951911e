// Whole documents read into buffered content and parsed values.
#include "core/json/json.hpp"

namespace velk::core::json {

Result<Content> content_from_text(std::string_view text) {
  TextReader rd(text);
  Content out;
  if (!rd.buffer(out) || !rd.finish()) return std::unexpected(rd.take_error());
  return out;
}

Result<Content> parsed_value_from_text(std::string_view text) {
  Result<Content> out = content_from_text(text);
  if (out) settle_parsed(*out);
  return out;
}

}  // namespace velk::core::json

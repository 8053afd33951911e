// Whole documents read into buffered content.
#include "core/json/json.hpp"

namespace velk::core::json {

Result<Content> content_from_text(std::string_view text) {
  TextReader rd(text);
  Content out;
  if (!rd.buffer(out) || !rd.finish()) return std::unexpected(rd.take_error());
  return out;
}

}  // namespace velk::core::json

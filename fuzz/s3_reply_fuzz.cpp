// Fuzz target for the readers of S3's XML replies: any bytes give a page, an upload id or an error
// text, never a crash; an upload id is trimmed and never empty, and an excerpt holds at most 120
// characters of the reply.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/s3_xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)velk::cloud::read_bucket_listing(text);
  if (auto id = velk::cloud::read_upload_id(text)) {
    if (id->empty() || id->front() == ' ' || id->back() == ' ') std::abort();
  }
  const auto snippet = velk::cloud::reply_snippet(text);
  // 120 characters of at most four bytes each.
  if (snippet.size() > 480) std::abort();
  if (snippet != "an empty reply" && text.find(snippet) == std::string_view::npos) std::abort();
  for (const std::string_view inner : velk::cloud::all_elements(text, "Contents")) {
    if (inner.data() < text.data() || inner.data() + inner.size() > text.data() + text.size()) std::abort();
  }
  (void)velk::cloud::reply_error_fields(text);
  return 0;
}

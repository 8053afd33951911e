// Fuzz target for the readers of S3's XML replies: any bytes give a page, an upload id, an error
// reply or a failure; a page that goes on always names its continuation token.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cloud/s3_xml.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto page = velk::cloud::read_list_page(text)) {
    if (page->next_token && page->next_token->empty()) std::abort();
    for (const auto& object : page->objects) {
      if (object.key.empty()) std::abort();
    }
  }
  if (auto id = velk::cloud::read_upload_id(text); id && id->empty()) std::abort();
  (void)velk::cloud::read_error_reply(text);
  return 0;
}

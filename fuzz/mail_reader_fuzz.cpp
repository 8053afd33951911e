// Fuzz target for the mail file reader, .eml and Outlook .msg alike: any bytes give contents or
// one of the reader's refusals, never a crash or a hang; what is read is valid UTF-8 and within
// its clipped lengths, and the HTML-to-text walk takes the same bytes as a body.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/mail/html_text.hpp"
#include "core/mail/mail_addresses.hpp"
#include "core/mail/mail_file_reader.hpp"
#include "core/value/said.hpp"
#include "core/value/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::core::engine;
  const std::span<const std::uint8_t> bytes(data, size);
  auto content = read_mail_file("fuzz.eml", bytes);
  if (!content) {
    if (!content.error().as<errors::Said>()) std::abort();
  } else {
    if (!is_valid_utf8(content->subject) || !is_valid_utf8(content->text)) std::abort();
    if (utf8_length(content->subject) > 4096) std::abort();
    for (const MessageAddress& a : content->to) {
      if (utf8_length(a.name) > 1024 || utf8_length(a.address) > 1024) std::abort();
    }
    (void)content_addresses(*content);
    (void)address_list_text(content->cc);
  }
  const std::string text = html_to_text(lossy_utf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!is_valid_utf8(text)) std::abort();
  return 0;
}

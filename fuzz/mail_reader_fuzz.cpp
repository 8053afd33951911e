// Fuzz target for the mail file reader, .eml and Outlook .msg alike: any bytes give contents or
// one of the reader's refusals, never a crash or a hang; what is read is valid UTF-8 and within
// its clipped lengths, and the HTML-to-text walk takes the same bytes as a body. A .msg file is
// read by the compound-file reader program, which this target does not start for every input: a
// compound file goes through the walk over its raw tables, which runs in the process, and an
// input that is an answer of that program ("VCA1…", as the seeds of the .msg samples are) goes
// through the reading of the message from it. The program's own work has a target of its own.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "core/mail/text/html_text.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/compound/compound_walk.hpp"
#include "core/mail/files/mail_file_reader.hpp"
#include "core/mail/files/outlook_msg.hpp"
#include "core/value/said/said.hpp"
#include "core/value/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::core::engine;
  const std::span<const std::uint8_t> bytes(data, size);
  velk::Expected<MessageContent, CoreError> content = std::unexpected(CoreError::invalid("not read"));
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  if (whole.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    (void)compound_tree_depth(bytes);
  } else if (whole.starts_with("VCA1")) {
    auto file = CompoundFile::from_answer(whole, size);
    if (file) {
      auto outlook = read_outlook_contents(*file, 1 + size % 8, size);
      if (outlook) content = std::move(*outlook);
    }
  } else {
    content = read_mail_file("fuzz.eml", bytes);
    if (!content && !content.error().as<errors::Said>()) std::abort();
  }
  if (content) {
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

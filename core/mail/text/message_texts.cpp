// Message-ID, body text, clipping and the sent and attachment texts of a read message.
#include "core/mail/text/message_texts.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/value/text/utf8.hpp"

namespace velk::core::mail {

std::string clean_message_id(std::string_view text) {
  text = trim_white_space(text);
  while (!text.empty() && text.front() == '<') text.remove_prefix(1);
  while (!text.empty() && text.back() == '>') text.remove_suffix(1);
  return std::string(trim_white_space(text));
}

std::string_view trim_trailing_white_space(std::string_view text) {
  // Read backwards one character at a time.
  auto end = static_cast<std::int32_t>(text.size());
  while (end > 0) {
    std::int32_t at = end;
    UChar32 c = 0;
    U8_PREV(text.data(), 0, at, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = at;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string normalize_body_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bodies are long: copied in runs between carriage returns.
  for (std::size_t from = 0;;) {
    const std::size_t cr = text.find('\r', from);
    if (cr == std::string_view::npos) {
      out.append(text.substr(from));
      break;
    }
    out.append(text.substr(from, cr - from));
    out += '\n';
    from = cr + 1;
    if (from < text.size() && text[from] == '\n') ++from;
  }
  out.resize(trim_trailing_white_space(out).size());
  return out;
}

std::string clip_chars(std::string_view text, std::size_t n) {
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::size_t count = 0; count < n && i < length; ++count) U8_FWD_1(text.data(), i, length);
  return std::string(text.substr(0, static_cast<std::size_t>(i)));
}

namespace {
constexpr std::size_t address_chars = 1024;
constexpr std::size_t subject_chars = 4096;
constexpr std::size_t attachment_name_chars = 1024;

void clip_address(MessageAddress& entry) {
  entry.name = clip_chars(entry.name, address_chars);
  entry.address = clip_chars(entry.address, address_chars);
}
}  // namespace

void clip_address_list(std::vector<MessageAddress>& entries) {
  for (MessageAddress& entry : entries) clip_address(entry);
}

void clip_message_content(MessageContent& content) {
  clip_address_list(content.from);
  clip_address_list(content.to);
  clip_address_list(content.cc);
  content.subject = clip_chars(content.subject, subject_chars);
  for (AttachmentEntry& a : content.attachments) a.name = clip_chars(a.name, attachment_name_chars);
}

std::string sent_text(const SentTime& sent) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", std::chrono::sys_seconds(sent.local.time_since_epoch()));
}

std::string attachments_text(std::span<const AttachmentEntry> attachments) {
  std::string text;
  for (const std::string& label : attachment_labels(attachments)) {
    if (!text.empty()) text += '\n';
    text += label;
  }
  return text;
}

}  // namespace velk::core::mail

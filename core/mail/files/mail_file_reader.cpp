// The order of the checks on one mail file, and the refusals they give.
#include "core/mail/files/mail_file_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/mail/files/eml_content.hpp"
#include "core/mail/files/mail_limits.hpp"
#include "core/mail/files/mail_nesting.hpp"
#include "core/mail/files/outlook_msg.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

CoreError file_refusal(std::string_view key, std::string_view name, std::string_view text) {
  return with_said(CoreError::invalid(std::string(text)), said(key, {{"name", std::string(name)}}));
}

CoreError mail_empty(std::string_view name) {
  return file_refusal("mail.empty", name,
                      fmt::format("\u201c{}\u201d is empty. Save the message from your mail program again.", name));
}

CoreError not_a_message(std::string_view name) {
  return file_refusal("mail.notMessage", name,
                      fmt::format("\u201c{}\u201d is not an e-mail message. Save the message from your mail program "
                                  "as a .eml or .msg file, and use that file.",
                                  name));
}

CoreError reader_missing(std::string_view name) {
  return file_refusal("mail.readerMissing", name,
                      fmt::format("\u201c{}\u201d can't be read now: Velkora's reader of Outlook files could not be "
                                  "started. Try again; if it goes on, install Velkora again.",
                                  name));
}

CoreError damaged(std::string_view name) {
  return file_refusal("mail.damaged", name,
                      fmt::format("\u201c{}\u201d is an Outlook file that can't be read. It may be damaged. Save the "
                                  "message from Outlook again.",
                                  name));
}

CoreError too_deep(std::string_view name) {
  return file_refusal("mail.tooDeep", name,
                      fmt::format("\u201c{}\u201d has too many messages or parts inside one another, so it can't be "
                                  "read. Open it in your mail program, and save the message you want on its own.",
                                  name));
}

bool only_white_space(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (b != ' ' && b != '\t' && b != '\n' && b != '\f' && b != '\r') return false;
  }
  return true;
}

// The message from its first header: after the lines of white space alone that some programs save
// before its headers, which a parser would take for the blank line that ends them, and after lines
// that begin with a space or a tab there, which would continue a header that is not there (they
// are passed over, as Python's email package passes them over).
std::span<const std::uint8_t> after_blank_lines(std::span<const std::uint8_t> bytes) {
  std::size_t line = 0;
  while (line < bytes.size()) {
    const std::uint8_t b = bytes[line];
    if (b != ' ' && b != '\t' && b != '\r' && b != '\n') break;
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + line, '\n', bytes.size() - line));
    if (!found) break;
    line = static_cast<std::size_t>(found - bytes.data()) + 1;
  }
  return bytes.subspan(line);
}

// The message with each field of its headers cut to `longest_header_field` bytes, a subject to
// `longest_subject_field` (at a line's end, or within a line as long as that), when one is longer;
// none when none is.
std::optional<std::vector<std::uint8_t>> with_long_fields_cut(std::span<const std::uint8_t> bytes) {
  std::optional<std::vector<std::uint8_t>> out;
  std::size_t field = 0;  // where the present field starts
  std::size_t longest = longest_header_field;
  std::size_t kept = 0;  // bytes of the input copied to `out` so far
  for (std::size_t line = 0; line < bytes.size();) {
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + line, '\n', bytes.size() - line));
    const std::size_t end = found ? static_cast<std::size_t>(found - bytes.data()) + 1 : bytes.size();
    const bool blank = end - line <= 2 && (bytes[line] == '\n' || bytes[line] == '\r');
    if (blank) break;  // the headers end here
    if (bytes[line] != ' ' && bytes[line] != '\t') {
      field = line;
      constexpr std::string_view subject = "subject:";
      const std::string_view head(reinterpret_cast<const char*>(bytes.data() + line),
                                  std::min(end - line, subject.size()));
      longest = same_ignoring_ascii_case(head, subject) ? longest_subject_field : longest_header_field;
    }
    if (end - field > longest) {
      if (!out) out.emplace();
      const std::size_t cut = std::max(line, field + longest);
      out->insert(out->end(), bytes.begin() + static_cast<std::ptrdiff_t>(kept),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::max(kept, cut)));
      if (cut > line) out->insert(out->end(), {'\r', '\n'});  // the line cut within ends here
      kept = end;
    }
    line = end;
  }
  if (out) out->insert(out->end(), bytes.begin() + static_cast<std::ptrdiff_t>(kept), bytes.end());
  return out;
}

bool is_compound_file(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> signature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

CoreError mail_too_large(std::string_view name, std::uint64_t size) {
  const std::string size_words = size_text(size);
  const std::string limit = "25 MB";
  return with_said(CoreError::invalid(fmt::format("\u201c{}\u201d is {}. A message can be at most {}. Save it without "
                                                  "its attachments, or keep it in your mail program.",
                                                  name, size_words, limit)),
                   said("mail.tooLarge", {{"name", std::string(name)}, {"size", size_words}, {"limit", limit}}));
}

velk::Expected<MessageContent, CoreError> read_mail_file(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > largest_mail_file) return std::unexpected(mail_too_large(name, bytes.size()));
  if (only_white_space(bytes)) return std::unexpected(mail_empty(name));
  // A compound file is read as an Outlook message and nothing else, never parsed as text.
  if (is_compound_file(bytes)) {
    auto outlook = read_outlook_msg(bytes);
    if (!outlook) {
      switch (outlook.error()) {
        case MsgProblem::damaged: return std::unexpected(damaged(name));
        case MsgProblem::reader_missing: return std::unexpected(reader_missing(name));
        case MsgProblem::not_a_message: break;
      }
      return std::unexpected(not_a_message(name));
    }
    return std::move(*outlook);
  }
  bytes = after_blank_lines(bytes);
  const std::optional<std::vector<std::uint8_t>> cut = with_long_fields_cut(bytes);
  if (cut) bytes = *cut;
  NestingCheck nesting = check_mail_nesting(bytes);
  if (!nesting.fits) return std::unexpected(too_deep(name));
  auto content = nesting.parsed ? eml_content(std::move(nesting.parsed)) : eml_content(bytes);
  if (!content) {
    return std::unexpected(content.error() == EmlProblem::too_many_parts ? too_deep(name) : not_a_message(name));
  }
  return std::move(*content);
}

}  // namespace velk::core::mail

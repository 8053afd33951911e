// The contents of an RFC 5322 / MIME message parsed by GMime: headers, body text and
// attachments, clipped to what a message table keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/mail/files/gmime_parse.hpp"
#include "core/mail/text/message_content.hpp"

namespace velk::core::mail {

enum class EmlProblem { not_a_message, too_many_parts };

// The message's contents; not_a_message when the parser finds none or it has none of From, To,
// Subject, Date and Message-ID. The nesting check must have passed first.
velk::Expected<MessageContent, EmlProblem> eml_content(std::span<const std::uint8_t> bytes);

// The same from the parse the nesting check made of the bytes, when it made one.
velk::Expected<MessageContent, EmlProblem> eml_content(gmime::MessageHandle message);

// What a block of mail headers says, as an Outlook message keeps the headers it arrived with.
// A list is there when its header is, even when it gives no address.
struct HeaderBlock {
  std::optional<std::vector<MessageAddress>> from;  // there when From gives an address
  std::optional<std::vector<MessageAddress>> to;
  std::optional<std::vector<MessageAddress>> cc;
  std::optional<SentTime> sent;
  std::optional<std::string> message_id;  // cleaned, never empty
};

// The headers of `block` (ending in an empty line); none when the parser finds no message.
std::optional<HeaderBlock> parse_header_block(std::string_view block);

}  // namespace velk::core::mail

// The texts filing keeps of a read message, and the clipping of what was read.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/text/message_content.hpp"

namespace velk::core::mail {

// The Message-ID without surrounding white space and angle brackets.
std::string clean_message_id(std::string_view text);

// The text without Unicode White_Space at its end.
std::string_view trim_trailing_white_space(std::string_view text);

// Line ends made LF, trailing white space removed; leading white space stays.
std::string normalize_body_text(std::string_view text);

// The first n characters (Unicode scalar values), never a split character.
std::string clip_chars(std::string_view text, std::size_t n);

void clip_address_list(std::vector<MessageAddress>& entries);

// Names and addresses to 1,024 characters, the subject to 4,096, attachment names to 1,024.
void clip_message_content(MessageContent& content);

// The local date and time in its own offset, "%Y-%m-%d %H:%M:%S"; the offset is not written.
std::string sent_text(const SentTime& sent);

// "name (size)" for every attachment, one a line.
std::string attachments_text(std::span<const AttachmentEntry> attachments);

}  // namespace velk::core::mail

// The contents of an RFC 5322 / MIME message parsed by GMime: headers, body text and
// attachments, clipped to what a message table keeps.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "core/mail/message_content.hpp"

namespace velk::core {

enum class EmlProblem { not_a_message, too_many_parts };

// The message's contents; not_a_message when the parser finds none or it has none of From, To,
// Subject, Date and Message-ID. The nesting check must have passed first.
std::expected<MessageContent, EmlProblem> eml_content(std::span<const std::uint8_t> bytes);

}  // namespace velk::core

// One mail file read into what a message table keeps: the size and emptiness checks, then an
// Outlook .msg file's own reading, or the nesting check and the .eml parse. Refusals concern the one file and carry a
// "mail." message.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/expected.hpp"
#include "core/mail/text/message_content.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::mail {

velk::Expected<MessageContent, CoreError> read_mail_file(std::string_view name, std::span<const std::uint8_t> bytes);

// mail.tooLarge for a file of `size` bytes; the limit reads "25 MB".
CoreError mail_too_large(std::string_view name, std::uint64_t size);

}  // namespace velk::core::mail

// Reading an Outlook .msg file (a compound file of message, recipient and attachment storages)
// into the same contents an .eml file gives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/mail/message_content.hpp"

namespace velk::core::mail {

enum class MsgProblem { not_a_message, damaged };

// Contents with `from_outlook` set; not_a_message for a compound file of another kind (no
// top-level property stream); damaged for tables that point outside the file or loop, too many
// recipients or attachments, or reads beyond twice the file's size.
velk::Expected<MessageContent, MsgProblem> read_outlook_msg(std::span<const std::uint8_t> bytes);

// The names of a semicolon-separated display list, trimmed, empty ones left out, at most 1,000,
// each as a name without an address.
std::vector<MessageAddress> split_display_list(std::string_view text);

// Most attachment storages one message may have.
inline constexpr std::size_t most_msg_attachments = 1'000;

}  // namespace velk::core::mail

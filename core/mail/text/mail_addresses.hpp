// The one normalising of e-mail addresses with which messages and records are matched, and the
// texts a message table keeps for addresses.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/text/message_content.hpp"

namespace velk::core::mail {

// The bare address of a display form, a mailto link or a plain address, lower-cased; none when
// what is left is no address (no "@" inside it, or white space in it).
std::optional<std::string> normalize_address(std::string_view text);

// The addresses of a text such as a customer's e-mail field: runs between commas, semicolons
// and white space, normalised, each kept once in order of first appearance.
std::vector<std::string> addresses_in_text(std::string_view text);

// The sender's, then each To and each Cc address, normalised, each kept once.
std::vector<std::string> content_addresses(const MessageContent& content);

// "Name <address>", or the one of the two that is there (the address alone when both are equal
// but for ASCII case).
std::string address_label(const MessageAddress& entry);

// A sender header the address reader found no mailbox in (a display name with brackets or
// semicolons in it, or no angle brackets around the address): the address in the last angle
// brackets, or else the last word with an "@" in it, and the text before it as the name, without
// its quotes. None when no such address is there.
std::optional<MessageAddress> loose_sender(std::string_view header);

// An address header the address reader found no mailbox in (an 8-bit byte glued to an address,
// a display name with brackets in it, say): cut at the commas outside quotes and angle brackets,
// each piece read as loose_sender reads a sender; a piece without an address is the start of the
// next one's name ("Muller, Hans <h@x>"), and dropped when that one has none either; at most
// `most` entries.
std::vector<MessageAddress> loose_recipients(std::string_view header, std::size_t most);

// The labels of the entries, empty ones left out, joined with ", ".
std::string address_list_text(std::span<const MessageAddress> entries);

}  // namespace velk::core::mail

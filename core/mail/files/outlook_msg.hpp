// Reading an Outlook .msg file (a compound file of message, recipient and attachment storages)
// into the same contents an .eml file gives.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/mail/compound/compound_file.hpp"
#include "core/mail/text/message_content.hpp"

namespace velk::core::mail {

// reader_missing: the compound-file reader program could not be started.
enum class MsgProblem { not_a_message, damaged, reader_missing };

// Contents with `from_outlook` set; not_a_message for a compound file of another kind (no
// top-level property stream); damaged for tables that point outside the file or loop, too many
// recipients or attachments, reads beyond twice the file's size, or a file the compound-file
// reader refuses or fails on.
velk::Expected<MessageContent, MsgProblem> read_outlook_msg(std::span<const std::uint8_t> bytes,
                                                            const CompoundReading& how = {});

// The same from a compound file already had from the reader, whose sibling trees are at most
// `depth` deep, `file_size` bytes long.
velk::Expected<MessageContent, MsgProblem> read_outlook_contents(const CompoundFile& file, std::uint32_t depth,
                                                                 std::uint64_t file_size);

// The names of a semicolon-separated display list, trimmed, empty ones left out, at most 1,000,
// each as a name without an address.
std::vector<MessageAddress> split_display_list(std::string_view text);

// Most attachment storages one message may have.
inline constexpr std::size_t most_msg_attachments = 1'000;

}  // namespace velk::core::mail

// The storages of an Outlook .msg file: their property streams read into maps, their streams and
// string properties read against one budget of bytes for the whole file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/expected.hpp"
#include "core/mail/compound/compound_file.hpp"
#include "core/mail/files/message_properties.hpp"

namespace velk::core::mail {

// One file being read: the open compound file and what may still be read from its streams.
struct MsgReader {
  const CompoundFile& file;
  std::uint64_t budget = 0;  // bytes; twice the file's length at the start
};

struct MsgStream {
  std::string name;  // as stored
  std::uint64_t size = 0;
};

// How a message's 8-bit strings are decoded. Some writers store them in UTF-8 and say so with code
// page 65001 in one of the two code page properties; others say 65001 over strings that are in
// the Windows code page all the same. So when UTF-8 is said, a string that is valid UTF-8 is read
// as UTF-8, and any other in `page`: the other property's code page, or 1252.
struct MsgCodePage {
  std::int64_t page = 1252;
  bool utf8_said = false;
};

// The 8-bit string in the code page above.
std::string decode_msg_text(std::span<const std::uint8_t> bytes, const MsgCodePage& code_page);

struct MsgStorage {
  std::string path;                                    // "" for the message, else "/" and the storage's name
  std::unordered_map<std::string, MsgStream> streams;  // keyed by the name in upper case
  std::vector<std::string> storages;                   // sorted in ascending byte order
  MessageProperties properties;
  MsgCodePage code_page;
};

// A read that cannot be paid for fails the whole file; a missing part never does by itself.
enum class MsgMiss { missing, over_budget };
struct OverBudget {};

// `header_size` is 32 for the message's property stream, 8 for a recipient's or attachment's.
velk::Expected<MsgStorage, MsgMiss> open_msg_storage(MsgReader& reader, std::string_view path, std::size_t header_size,
                                                     MsgCodePage code_page = {});

// At most `most` bytes of the stream (all of it without a most), paid from the budget first.
velk::Expected<std::vector<std::uint8_t>, MsgMiss> read_msg_stream(MsgReader& reader, const MsgStorage& storage,
                                                                   std::string_view name,
                                                                   std::optional<std::uint64_t> most = std::nullopt);

// A string property from its UTF-16 stream, else its 8-bit stream in the storage's code page;
// trailing NULs and surrounding white space removed. None when missing or empty. A "UTF-16"
// stream that holds 8-bit text instead (no NUL in it, valid UTF-8 with letters beyond ASCII and
// no control characters, which UTF-16 text read as bytes never is) is read as that text.
velk::Expected<std::optional<std::string>, OverBudget> read_msg_string(MsgReader& reader, const MsgStorage& storage,
                                                                       std::uint16_t id,
                                                                       std::optional<std::uint64_t> most);

// "__substg1.0_" with the id and the type as upper-case hexadecimal.
std::string property_stream_name(std::uint16_t id, std::uint16_t type);

}  // namespace velk::core::mail

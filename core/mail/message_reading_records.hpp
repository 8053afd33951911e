// Mail reading records: which field keeps each message part, kept originals, files handed in,
// what reading them found, filed records and kept originals handed back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/mail/base64.hpp"

namespace velk::core {

// The ident of the field of the message table that keeps each of the eight parts.
struct MessageFields {
  std::string sent;
  std::string from;
  std::string to;
  std::string cc;
  std::string subject;
  std::string text;
  std::string attachments;
  std::string message_id;
  bool operator==(const MessageFields&) const = default;
};

struct KeptOriginals {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  bool operator==(const KeptOriginals&) const = default;
};

// One customer record a message concerns.
struct Filed {
  std::int64_t id = 0;
  std::string label;
  bool operator==(const Filed&) const = default;
};

// One mail file handed to the engine; its content travels as base64.
struct MessageFile {
  std::string name;
  MailBytes bytes;
  bool operator==(const MessageFile&) const = default;
};

// The kept original of one filed message; the same form as MessageFile under another name.
struct Original {
  std::string name;
  MailBytes bytes;
  bool operator==(const Original&) const = default;
};

}  // namespace velk::core

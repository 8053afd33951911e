// The eight parts of a filed message, in the one order every pass over them takes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/mail/records/message_reading_records.hpp"

namespace velk::core::mail {

inline constexpr std::array<std::string_view, 8> message_part_names = {"sent",    "from", "to",          "cc",
                                                                       "subject", "text", "attachments", "message_id"};

// The member of the fields that holds the i-th part.
inline std::string& part_of(MessageFields& f, std::size_t i) {
  std::string* members[] = {&f.sent, &f.from, &f.to, &f.cc, &f.subject, &f.text, &f.attachments, &f.message_id};
  return *members[i];
}
inline const std::string& part_of(const MessageFields& f, std::size_t i) {
  return part_of(const_cast<MessageFields&>(f), i);
}

}  // namespace velk::core::mail

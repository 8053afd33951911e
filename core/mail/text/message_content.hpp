// What one mail file holds once read: when it was sent, who sent and received it, its subject,
// text, attachments and Message-ID.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/mail/text/mail_text.hpp"

namespace velk::core::mail {

struct MessageAddress {
  std::string name;
  std::string address;
  bool operator==(const MessageAddress&) const = default;
};

using AttachmentEntry = Attachment;

// A local date and time with the fixed offset it was written in.
struct SentTime {
  std::chrono::local_seconds local{};
  std::int32_t offset_seconds = 0;  // east of UTC, within ±86,399
  bool operator==(const SentTime&) const = default;
};

struct MessageContent {
  std::optional<SentTime> sent;
  std::vector<MessageAddress> from;  // most often one; a From header may name several
  std::vector<MessageAddress> to;
  std::vector<MessageAddress> cc;
  std::string subject;
  std::string text;
  std::vector<AttachmentEntry> attachments;
  std::optional<std::string> message_id;  // without angle brackets, never empty
  bool from_outlook = false;
};

}  // namespace velk::core::mail

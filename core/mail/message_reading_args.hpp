// What reading a mail file found, and the arguments of read_messages, add_messages and read_original.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/mail/message_reading_records.hpp"
#include "core/report/neighbour_records.hpp"

namespace velk::core {

struct MessageRead {
  std::string name;
  std::optional<CommandError> refused;  // left out when absent
  std::string subject;
  std::string from;
  std::optional<std::string> sent;  // left out when absent
  std::vector<Filed> goes_on;
  std::vector<Filed> already_on;
  std::vector<Filed> no_key;  // left out when empty
  bool operator==(const MessageRead&) const = default;
};

// read_messages and add_messages.
struct MessageFilesArgs {
  std::string table;
  std::vector<MessageFile> files;
  std::optional<std::int64_t> record;  // written as null when absent
  bool operator==(const MessageFilesArgs&) const = default;
};

struct ReadOriginalArgs {
  std::string table;
  std::int64_t id = 0;
  bool operator==(const ReadOriginalArgs&) const = default;
};

}  // namespace velk::core

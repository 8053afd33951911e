// What reading a mail file found, and the arguments of read_messages, add_messages and read_original.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/mail/records/message_reading_records.hpp"
#include "core/report/neighbour_records.hpp"

namespace velk::core::mail {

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
constexpr auto describe(json::For<MessageRead>) {
  return json::record("MessageRead", json::member("name", &MessageRead::name),
                      json::member("refused", &MessageRead::refused, json::omit_default),
                      json::member("subject", &MessageRead::subject, json::defaulted),
                      json::member("from", &MessageRead::from, json::defaulted),
                      json::member("sent", &MessageRead::sent, json::omit_default),
                      json::member("goes_on", &MessageRead::goes_on, json::defaulted),
                      json::member("already_on", &MessageRead::already_on, json::defaulted),
                      json::member("no_key", &MessageRead::no_key, json::omit_default));
}

// read_messages and add_messages.
struct MessageFilesArgs {
  std::string table;
  std::vector<MessageFile> files;
  std::optional<std::int64_t> record;  // written as null when absent
  bool operator==(const MessageFilesArgs&) const = default;
};
constexpr auto describe(json::For<MessageFilesArgs>) {
  return json::record("MessageFilesArgs", json::member("table", &MessageFilesArgs::table),
                      json::member("files", &MessageFilesArgs::files),
                      json::member("record", &MessageFilesArgs::record));
}

struct ReadOriginalArgs {
  std::string table;
  std::int64_t id = 0;
  bool operator==(const ReadOriginalArgs&) const = default;
};
constexpr auto describe(json::For<ReadOriginalArgs>) {
  return json::record("ReadOriginalArgs", json::member("table", &ReadOriginalArgs::table),
                      json::member("id", &ReadOriginalArgs::id));
}

}  // namespace velk::core::mail

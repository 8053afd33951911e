// Mail setup records: a message table's set-up with its adopted table, address sources and field
// names; its description, stored definition and listing; a chosen folder of message files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/mail/message_reading_records.hpp"

namespace velk::core {

// The existing table chosen to keep a customers table's messages.
struct Adopted {
  std::string table;
  MessageFields fields;
  bool operator==(const Adopted&) const = default;
};

// Where a customer record's e-mail addresses are; internally tagged by "source".
namespace address_source {
struct Field {
  std::string field;
  bool operator==(const Field&) const = default;
};
struct Related {
  std::string relationship;
  std::string field;
  bool operator==(const Related&) const = default;
};
}  // namespace address_source
using AddressSource = std::variant<address_source::Field, address_source::Related>;

// Display names of the fields a new message table is made with.
struct MessageFieldNames {
  std::string key;
  std::string sent;
  std::string from;
  std::string to;
  std::string cc;
  std::string subject;
  std::string text;
  std::string attachments;
  std::string message_id;
  bool operator==(const MessageFieldNames&) const = default;
};

struct MessageSetup {
  std::string customers;
  std::string key;
  std::string name;
  std::string join_name;
  MessageFieldNames names;
  std::vector<AddressSource> addresses;
  std::optional<std::string> label;  // written as null when absent
  bool keeps_originals = false;
  std::optional<std::string> form;    // written as null when absent
  std::optional<Adopted> adopt;       // left out when absent
  bool operator==(const MessageSetup&) const = default;
};

struct SetUpMessagesArgs {
  MessageSetup setup;
  bool operator==(const SetUpMessagesArgs&) const = default;
};

struct MessageTable {
  std::string table;
  std::string customers;
  std::string relationship;
  MessageFields fields;
  std::vector<AddressSource> addresses;
  std::optional<std::string> label;                // left out when absent
  bool keeps_originals = false;
  std::optional<KeptOriginals> kept_originals;     // left out when absent
  std::vector<std::string> missing;                // left out when empty
  bool operator==(const MessageTable&) const = default;
};

// The stored definition: the nine keys of MessageTable directly, then two more only the
// database holds.
struct StoredMessageTable {
  MessageTable table;
  std::map<std::string, std::string> names;  // left out when empty
  std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> joined;  // left out when absent
  bool operator==(const StoredMessageTable&) const = default;
};

struct Adoptable {
  std::string customers;
  std::string table;
  std::string relationship;
  MessageFields fields;
  bool operator==(const Adoptable&) const = default;
};

struct MessageTables {
  std::vector<MessageTable> tables;
  bool may_set_up = false;
  std::vector<Adoptable> adoptable;  // left out when empty
  bool operator==(const MessageTables&) const = default;
};

struct MessageFolderFile {
  std::string name;
  std::uint64_t size = 0;
  bool operator==(const MessageFolderFile&) const = default;
};

struct MessageFolderListing {
  std::string folder;
  std::vector<MessageFolderFile> files;
  std::uint64_t others = 0;
  bool operator==(const MessageFolderListing&) const = default;
};

}  // namespace velk::core

// Mail setup records: a message table's set-up with its adopted table, address sources and field
// names; its description, stored definition and listing; a chosen folder of message files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/json.hpp"
#include "core/mail/records/message_reading_records.hpp"

namespace velk::core::mail {

// The existing table chosen to keep a customers table's messages.
struct Adopted {
  std::string table;
  MessageFields fields;
  bool operator==(const Adopted&) const = default;
};
constexpr auto describe(json::For<Adopted>) {
  return json::record("Adopted", json::member("table", &Adopted::table), json::member("fields", &Adopted::fields));
}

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
struct AddressSource : std::variant<address_source::Field, address_source::Related> {
  using variant::variant;
};
constexpr auto describe(json::For<AddressSource>) {
  using namespace address_source;
  return json::internally_tagged<AddressSource>(
      "AddressSource", "source", json::alt<Field>("field", json::member("field", &Field::field)),
      json::alt<Related>("related", json::member("relationship", &Related::relationship),
                         json::member("field", &Related::field)));
}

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
constexpr auto describe(json::For<MessageFieldNames>) {
  return json::record(
      "MessageFieldNames", json::member("key", &MessageFieldNames::key), json::member("sent", &MessageFieldNames::sent),
      json::member("from", &MessageFieldNames::from), json::member("to", &MessageFieldNames::to),
      json::member("cc", &MessageFieldNames::cc), json::member("subject", &MessageFieldNames::subject),
      json::member("text", &MessageFieldNames::text), json::member("attachments", &MessageFieldNames::attachments),
      json::member("message_id", &MessageFieldNames::message_id));
}

struct MessageSetup {
  std::string customers;
  std::string key;
  std::string name;
  std::string join_name;
  MessageFieldNames names;
  std::vector<AddressSource> addresses;
  std::optional<std::string> label;  // written as null when absent
  bool keeps_originals = false;
  std::optional<std::string> form;  // written as null when absent
  std::optional<Adopted> adopt;     // left out when absent
  bool operator==(const MessageSetup&) const = default;
};
constexpr auto describe(json::For<MessageSetup>) {
  return json::record("MessageSetup", json::member("customers", &MessageSetup::customers),
                      json::member("key", &MessageSetup::key), json::member("name", &MessageSetup::name),
                      json::member("join_name", &MessageSetup::join_name), json::member("names", &MessageSetup::names),
                      json::member("addresses", &MessageSetup::addresses),
                      json::member("label", &MessageSetup::label, json::defaulted),
                      json::member("keeps_originals", &MessageSetup::keeps_originals),
                      json::member("form", &MessageSetup::form, json::defaulted),
                      json::member("adopt", &MessageSetup::adopt, json::omit_default));
}

struct SetUpMessagesArgs {
  MessageSetup setup;
  bool operator==(const SetUpMessagesArgs&) const = default;
};
constexpr auto describe(json::For<SetUpMessagesArgs>) {
  return json::record("SetUpMessagesArgs", json::member("setup", &SetUpMessagesArgs::setup));
}

struct MessageTable {
  std::string table;
  std::string customers;
  std::string relationship;
  MessageFields fields;
  std::vector<AddressSource> addresses;
  std::optional<std::string> label;  // left out when absent
  bool keeps_originals = false;
  std::optional<KeptOriginals> kept_originals;  // left out when absent
  std::vector<std::string> missing;             // left out when empty
  bool operator==(const MessageTable&) const = default;
};
constexpr auto describe(json::For<MessageTable>) {
  return json::record(
      "MessageTable", json::member("table", &MessageTable::table), json::member("customers", &MessageTable::customers),
      json::member("relationship", &MessageTable::relationship), json::member("fields", &MessageTable::fields),
      json::member("addresses", &MessageTable::addresses),
      json::member("label", &MessageTable::label, json::omit_default),
      json::member("keeps_originals", &MessageTable::keeps_originals),
      json::member("kept_originals", &MessageTable::kept_originals, json::omit_default),
      json::member("missing", &MessageTable::missing, json::omit_default));
}

// The join's fields as last found: the customers side, then the message table's side; written as
// an array of two arrays ("a tuple of size 2").
struct JoinedFields {
  std::vector<std::string> customers_side;
  std::vector<std::string> message_side;
  bool operator==(const JoinedFields&) const = default;
};

// The stored definition of one set-up: the nine keys of MessageTable, then two only the database
// holds. It is read from a JSON object only.
struct StoredMessageTable {
  std::string table;
  std::string customers;
  std::string relationship;
  MessageFields fields;
  std::vector<AddressSource> addresses;
  std::optional<std::string> label;
  bool keeps_originals = false;
  std::optional<KeptOriginals> kept_originals;
  std::vector<std::string> missing;
  std::map<std::string, std::string> names;  // left out when empty; keys in byte order
  std::optional<JoinedFields> joined;        // left out when absent
  bool operator==(const StoredMessageTable&) const = default;

  MessageTable description() const {
    return {table, customers, relationship, fields, addresses, label, keeps_originals, kept_originals, missing};
  }
};
constexpr auto describe(json::For<StoredMessageTable>) {
  using S = StoredMessageTable;
  return json::record("StoredMessageTable", json::member("table", &S::table), json::member("customers", &S::customers),
                      json::member("relationship", &S::relationship), json::member("fields", &S::fields),
                      json::member("addresses", &S::addresses), json::member("label", &S::label, json::omit_default),
                      json::member("keeps_originals", &S::keeps_originals),
                      json::member("kept_originals", &S::kept_originals, json::omit_default),
                      json::member("missing", &S::missing, json::omit_default),
                      json::member("names", &S::names, json::omit_default),
                      json::member("joined", &S::joined, json::omit_default));
}

// The stored form of a description: every save stores no kept originals and nothing missing.
StoredMessageTable stored_message_table(const MessageTable& table, std::map<std::string, std::string> names,
                                        std::optional<JoinedFields> joined);

// The stored definition read from the text of its `definition` column: one JSON object, nothing
// but white space after it.
json::Result<StoredMessageTable> read_stored_message_table(std::string_view text);

struct Adoptable {
  std::string customers;
  std::string table;
  std::string relationship;
  MessageFields fields;
  bool operator==(const Adoptable&) const = default;
};
constexpr auto describe(json::For<Adoptable>) {
  return json::record("Adoptable", json::member("customers", &Adoptable::customers),
                      json::member("table", &Adoptable::table), json::member("relationship", &Adoptable::relationship),
                      json::member("fields", &Adoptable::fields));
}

struct MessageTables {
  std::vector<MessageTable> tables;
  bool may_set_up = false;
  std::vector<Adoptable> adoptable;  // left out when empty
  bool operator==(const MessageTables&) const = default;
};
constexpr auto describe(json::For<MessageTables>) {
  return json::record("MessageTables", json::member("tables", &MessageTables::tables),
                      json::member("may_set_up", &MessageTables::may_set_up),
                      json::member("adoptable", &MessageTables::adoptable, json::omit_default));
}

struct MessageFolderFile {
  std::string name;
  std::uint64_t size = 0;
  bool operator==(const MessageFolderFile&) const = default;
};
constexpr auto describe(json::For<MessageFolderFile>) {
  return json::record("MessageFolderFile", json::member("name", &MessageFolderFile::name),
                      json::member("size", &MessageFolderFile::size));
}

struct MessageFolderListing {
  std::string folder;
  std::vector<MessageFolderFile> files;
  std::uint64_t others = 0;
  bool operator==(const MessageFolderListing&) const = default;
};
constexpr auto describe(json::For<MessageFolderListing>) {
  return json::record("MessageFolderListing", json::member("folder", &MessageFolderListing::folder),
                      json::member("files", &MessageFolderListing::files),
                      json::member("others", &MessageFolderListing::others));
}

}  // namespace velk::core::mail

namespace velk::core::json {

template <>
struct Codec<mail::JoinedFields> {
  template <class W>
  static void write(W& w, const mail::JoinedFields& v) {
    w.begin_array();
    Codec<std::vector<std::string>>::write(w, v.customers_side);
    Codec<std::vector<std::string>>::write(w, v.message_side);
    w.end_array();
  }
  template <class R>
  static bool read(R r, mail::JoinedFields& out) {
    typename R::Seq seq;
    if (r.open(nullptr, &seq, Expect{"a tuple of size 2"}) < 0) return false;
    std::vector<std::string>* sides[] = {&out.customers_side, &out.message_side};
    for (std::size_t i = 0; i < 2; ++i) {
      R e;
      int more = seq.next(e);
      if (more < 0) return false;
      if (more == 0) return seq.close() && r.fail(invalid_length(i, "a tuple of size 2"));
      if (!Codec<std::vector<std::string>>::read(e, *sides[i])) return false;
    }
    return seq.close();
  }
};

}  // namespace velk::core::json

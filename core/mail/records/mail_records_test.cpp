// Mail setup and mail reading records as JSON on every road.
#include <gtest/gtest.h>

#include "core/json/round_trip_testing.hpp"
#include "core/mail/records/message_reading_args.hpp"
#include "core/mail/records/message_setup_records.hpp"

namespace velk::core::mail {
namespace mail_records_test {

using json::road_checks::expect_round_trip;
using json::road_checks::via_content;
using json::road_checks::via_parsed;
using json::road_checks::via_text;

template <class T>
std::string on_text(const char* input) {
  auto r = via_text<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}
template <class T>
std::string on_tree(const char* input) {
  auto r = via_parsed<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}
template <class T>
std::string on_content(const char* input) {
  auto r = via_content<T>(input);
  return r ? json::to_text(*r) : r.error().message;
}

MessageFields some_fields() { return {"sent", "from", "to", "cc", "subject", "text", "attachments", "mid"}; }
constexpr const char* fields_text =
    R"({"sent":"s","from":"f","to":"t","cc":"c","subject":"j","text":"x","attachments":"a","message_id":"m"})";

TEST(MailReading, FieldsAndKeptOriginals) {
  EXPECT_EQ(on_text<MessageFields>(R"(["s","f","t","c","j","x","a","m"])"), fields_text);
  EXPECT_EQ(on_text<MessageFields>(R"(["s","f","t","c","j","x","a"])"),
            "invalid length 7, expected struct MessageFields with 8 elements");
  EXPECT_EQ(on_text<MessageFields>(R"({"to":"t"})"), "missing field `sent`");
  EXPECT_EQ(on_text<MessageFields>(R"({"sent":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(on_text<KeptOriginals>(R"({"count":-1,"bytes":0})"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(on_text<KeptOriginals>(R"({"count":1,"bytes":1.5})"), "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(on_text<KeptOriginals>(R"({"count":18446744073709551615,"bytes":0})"),
            R"({"count":18446744073709551615,"bytes":0})");
  EXPECT_EQ(on_text<KeptOriginals>(R"({"count":1})"), "missing field `bytes`");
  expect_round_trip(MessageFields{"", "", "", "", "", "", "", ""});
}

TEST(MailReading, FilesReadsAndOriginals) {
  EXPECT_EQ(on_tree<MessageFilesArgs>(R"({"table":"mail","files":[]})"),
            R"({"table":"mail","files":[],"record":null})");
  EXPECT_EQ(on_tree<MessageFilesArgs>(R"({"table":"mail","files":[],"record":"12"})"),
            R"(invalid type: string "12", expected i64)");
  EXPECT_EQ(on_tree<MessageFilesArgs>(R"({"table":"mail","files":[{"name":"a.eml","bytes":"","size":0}],"record":12})"),
            R"({"table":"mail","files":[{"name":"a.eml","bytes":""}],"record":12})");
  EXPECT_EQ(on_text<MessageFile>(R"({"name":"a","bytes":"Zm9v\nYmFy"})"), "Invalid symbol 10, offset 4.");
  EXPECT_EQ(on_text<MessageFile>(R"({"name":"a","bytes":"Zg"})"), "Invalid padding");
  EXPECT_EQ(on_text<MessageFile>(R"({"name":"a","bytes":"Zh=="})"), "Invalid last symbol 104, offset 1.");
  EXPECT_EQ(on_text<Original>(R"({"name":"a"})"), "missing field `bytes`");
  EXPECT_EQ(on_text<Original>(R"(["a"])"), "invalid length 1, expected struct Original with 2 elements");
  EXPECT_EQ(on_tree<ReadOriginalArgs>(R"({"table":"mail"})"), "missing field `id`");
  EXPECT_EQ(on_text<Filed>(R"({"id":-1,"label":"x"})"), R"({"id":-1,"label":"x"})");
  EXPECT_EQ(on_text<Filed>(R"({"id":9223372036854775808,"label":"x"})"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(on_text<MessageRead>(R"({"name":"a","refused":null,"sent":null})"),
            R"({"name":"a","subject":"","from":"","goes_on":[],"already_on":[]})");
  EXPECT_EQ(on_text<MessageRead>(R"({"subject":"a"})"), "missing field `name`");
  EXPECT_EQ(on_text<MessageRead>(R"(["n",null,"s"])"),
            R"({"name":"n","subject":"s","from":"","goes_on":[],"already_on":[]})");
  MessageRead full{"m.eml",           CommandError{},   "Hi",          "ada@example.com", "2024-03-05 14:07:09",
                   {Filed{1, "Ada"}}, {Filed{2, "Bo"}}, {Filed{3, ""}}};
  expect_round_trip(full);
  expect_round_trip(MessageFile{"a.eml", Base64Bytes{{0, 1, 2, 250, 255}}});
  expect_round_trip(Original{"a.msg", Base64Bytes{}});
  expect_round_trip(ReadOriginalArgs{"mail", -3});
}

TEST(MailSetup, AddressSources) {
  EXPECT_EQ(on_text<AddressSource>(R"({"field":"email","source":"field","relationship":"r"})"),
            R"({"source":"field","field":"email"})");
  EXPECT_EQ(on_text<AddressSource>(R"({"source":"related"})"), "missing field `relationship`");
  EXPECT_EQ(on_text<AddressSource>(R"({"source":"related","relationship":"r"})"), "missing field `field`");
  EXPECT_EQ(on_text<AddressSource>(R"({"field":"x"})"), "missing field `source`");
  EXPECT_EQ(on_text<AddressSource>(R"({"source":"RELATED"})"),
            "unknown variant `RELATED`, expected `field` or `related`");
  EXPECT_EQ(on_content<AddressSource>(R"({"source":0,"field":"x"})"), R"({"source":"field","field":"x"})");
  EXPECT_EQ(on_content<AddressSource>(R"({"source":2,"field":"x"})"),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(on_text<AddressSource>(R"({"source":0,"field":"x"})"),
            "invalid type: integer `0`, expected variant identifier");
  EXPECT_EQ(on_text<AddressSource>(R"(["field","a"])"), R"({"source":"field","field":"a"})");
  EXPECT_EQ(on_text<AddressSource>(R"(["related","x"])"),
            "invalid length 1, expected struct variant AddressSource::Related with 2 elements");
  EXPECT_EQ(on_text<AddressSource>("[]"), "missing field `source`");
  EXPECT_EQ(on_text<AddressSource>(R"({"source":"field","field":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(on_text<AddressSource>("true"),
            "invalid type: boolean `true`, expected internally tagged enum AddressSource");
  EXPECT_EQ(on_text<std::vector<AddressSource>>(R"([{"source":"field","field":"a"},{"field":"b"}])"),
            "missing field `source`");
  expect_round_trip(AddressSource{address_source::Related{"Contacts", "email"}});
  EXPECT_EQ(json::to_text(AddressSource{address_source::Related{"C", "e"}}),
            R"({"source":"related","relationship":"C","field":"e"})");
}

TEST(MailSetup, FieldNamesAdoptionAndSetUp) {
  MessageFieldNames english{"Customer No.", "Sent", "From", "To", "Cc", "Subject", "Text", "Attachments", "Message ID"};
  EXPECT_EQ(
      json::to_text(english),
      R"({"key":"Customer No.","sent":"Sent","from":"From","to":"To","cc":"Cc","subject":"Subject","text":"Text",)"
      R"("attachments":"Attachments","message_id":"Message ID"})");
  EXPECT_EQ(json::byte_count(english), 158U);
  EXPECT_EQ(on_text<MessageFieldNames>(R"({"Key":"a"})"), "missing field `key`");
  EXPECT_EQ(on_text<MessageFieldNames>(R"({"key":"a","from":"b"})"), "missing field `sent`");
  EXPECT_EQ(on_text<MessageFieldNames>(R"({"cc":["To"]})"), "invalid type: sequence, expected a string");
  EXPECT_EQ(on_text<MessageFieldNames>(R"(["1","2","3","4","5","6","7","8"])"),
            "invalid length 8, expected struct MessageFieldNames with 9 elements");
  EXPECT_EQ(on_tree<MessageFieldNames>(R"(["1","2","3","4","5","6","7","8","9","10"])"),
            "invalid length 10, expected fewer elements in array");

  EXPECT_EQ(on_text<Adopted>(R"(["tbl"])"), "invalid length 1, expected struct Adopted with 2 elements");
  EXPECT_EQ(on_text<Adopted>("[]"), "invalid length 0, expected struct Adopted with 2 elements");
  EXPECT_EQ(on_text<Adopted>("{}"), "missing field `table`");
  EXPECT_EQ(on_text<Adopted>(R"({"table":"t"})"), "missing field `fields`");
  EXPECT_EQ(on_text<Adopted>(R"("t")"), R"(invalid type: string "t", expected struct Adopted)");
  EXPECT_EQ(json::byte_count(Adopted{"abcd", some_fields()}), 26U + json::byte_count(some_fields()));

  const char* seven =
      R"({"customers":"c","key":"_id","name":"n","join_name":"j","names":["1","2","3","4","5","6","7","8","9"],)"
      R"("addresses":[],"keeps_originals":false})";
  const std::string written =
      R"({"customers":"c","key":"_id","name":"n","join_name":"j","names":{"key":"1","sent":"2",)"
      R"("from":"3","to":"4","cc":"5","subject":"6","text":"7","attachments":"8","message_id":"9"},)"
      R"("addresses":[],"label":null,"keeps_originals":false,"form":null})";
  EXPECT_EQ(on_tree<MessageSetup>(seven), written);
  EXPECT_EQ(on_text<MessageSetup>(R"({"name":"n"})"), "missing field `customers`");
  EXPECT_EQ(on_text<MessageSetup>(R"({"keeps_originals":null})"), "invalid type: null, expected a boolean");
  EXPECT_EQ(on_text<MessageSetup>(R"({"label":null,"label":"x"})"), "duplicate field `label`");
  EXPECT_EQ(on_text<MessageSetup>(R"(["c","k","n","j",["1","2","3","4","5","6","7","8","9"],[]])"),
            "invalid length 7, expected struct MessageSetup with 10 elements");
  EXPECT_EQ(on_text<MessageSetup>(R"(["c","k","n","j",["1","2","3","4","5","6","7","8","9"],[],null])"),
            "invalid length 7, expected struct MessageSetup with 10 elements");
  EXPECT_EQ(on_text<MessageSetup>(R"(["c","k","n"])"),
            "invalid length 3, expected struct MessageSetup with 10 elements");
  EXPECT_EQ(on_text<MessageSetup>(R"(["c","_id","n","j",["1","2","3","4","5","6","7","8","9"],[],null,false])"),
            written);
  EXPECT_EQ(on_text<SetUpMessagesArgs>(R"({"setup":null})"), "invalid type: null, expected struct MessageSetup");
  EXPECT_EQ(on_text<SetUpMessagesArgs>("{}"), "missing field `setup`");
  MessageSetup setup{
      "customers", "email",
      "Mail",      "Customer mail",
      english,     {AddressSource{address_source::Field{"email"}}, AddressSource{address_source::Related{"r", "e"}}},
      "name",      true,
      "Main",      Adopted{"old", some_fields()}};
  expect_round_trip(setup);
  expect_round_trip(SetUpMessagesArgs{setup});
  EXPECT_EQ(json::byte_count(SetUpMessagesArgs{setup}), json::byte_count(setup) + 10);
}

TEST(MailSetup, DescriptionsListingAndStoredDefinitions) {
  const char* six = R"({"table":"t","customers":"c","relationship":"r","fields":["1","2","3","4","5","6","7","8"],)"
                    R"("addresses":[],"keeps_originals":false,"label":null,"kept_originals":null})";
  const std::string written =
      R"({"table":"t","customers":"c","relationship":"r","fields":{"sent":"1","from":"2","to":"3",)"
      R"("cc":"4","subject":"5","text":"6","attachments":"7","message_id":"8"},"addresses":[],)"
      R"("keeps_originals":false})";
  EXPECT_EQ(on_text<MessageTable>(six), written);
  EXPECT_EQ(on_text<MessageTable>(R"({"missing":null})"), "invalid type: null, expected a sequence");
  EXPECT_EQ(on_text<MessageTable>(R"({"table":"t","customers":"c"})"), "missing field `relationship`");
  EXPECT_EQ(on_text<MessageTable>(R"(["t","c","r",["1","2","3","4","5","6","7","8"],[]])"),
            "invalid length 6, expected struct MessageTable with 9 elements");
  EXPECT_EQ(on_text<MessageTable>(R"(["t","c","r"])"),
            "invalid length 3, expected struct MessageTable with 9 elements");
  EXPECT_EQ(on_text<MessageTable>(R"(["t","c","r",["1","2","3","4","5","6","7","8"],[],null,false])"), written);

  EXPECT_EQ(on_text<MessageTables>(R"([[],true])"), R"({"tables":[],"may_set_up":true})");
  EXPECT_EQ(on_text<MessageTables>(R"([[]])"), "invalid length 1, expected struct MessageTables with 3 elements");
  EXPECT_EQ(on_text<MessageTables>(R"({"tables":[],"may_set_up":false,"adoptable":null})"),
            "invalid type: null, expected a sequence");
  EXPECT_EQ(on_text<MessageTables>(R"({"adoptable":[]})"), "missing field `tables`");
  EXPECT_EQ(on_text<MessageTables>(R"({"tables":[]})"), "missing field `may_set_up`");
  EXPECT_EQ(on_text<MessageTables>(R"({"may_set_up":1})"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(on_text<Adoptable>(R"(["c","t","r"])"), "invalid length 3, expected struct Adoptable with 4 elements");
  EXPECT_EQ(on_text<Adoptable>(R"({"customers":"c"})"), "missing field `table`");

  MessageTable table{"mail",
                     "customers",
                     "Mail",
                     some_fields(),
                     {AddressSource{address_source::Field{"email"}}},
                     "name",
                     true,
                     KeptOriginals{3, 1024},
                     {"Sent", "Mail"}};
  expect_round_trip(MessageTables{{table}, true, {Adoptable{"c", "t", "r", some_fields()}}});
  expect_round_trip(MessageTables{});
  EXPECT_EQ(json::to_text(MessageTables{}), R"({"tables":[],"may_set_up":false})");

  // What a save stores: no kept originals, nothing missing; names and joined after the nine keys.
  StoredMessageTable stored = stored_message_table(table,
                                                   {{"to", "To"},
                                                    {"attachments", "A"},
                                                    {"sent", "Sent"},
                                                    {"message_id", "M"},
                                                    {"cc", "Cc"},
                                                    {"from", "F"},
                                                    {"subject", "S"},
                                                    {"text", "T"}},
                                                   JoinedFields{{"id"}, {"customer"}});
  std::string text = json::to_text(stored);
  EXPECT_EQ(text.find("kept_originals"), std::string::npos);
  EXPECT_EQ(text.find("\"missing\""), std::string::npos);
  EXPECT_NE(
      text.find(
          R"("keeps_originals":true,"names":{"attachments":"A","cc":"Cc","from":"F","message_id":"M","sent":"Sent","subject":"S","text":"T","to":"To"},"joined":[["id"],["customer"]]})"),
      std::string::npos)
      << text;
  auto back = read_stored_message_table(text + " \n");
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, stored);
  EXPECT_EQ(back->description().label, "name");

  for (auto [input, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"[]", "invalid type: sequence, expected struct StoredMessageTable"},
           {R"({"joined":[["a"]]})", "invalid length 1, expected a tuple of size 2"},
           {R"({"joined":[[],[],[]]})", "trailing characters"},
           {R"({"joined":"x"})", R"(invalid type: string "x", expected a tuple of size 2)"},
           {R"({"names":{"to":5}})", "invalid type: integer `5`, expected a string"},
           {R"({"table":"t","customers":"c"})", "missing field `relationship`"},
           {R"({"table":"t"} x)", "missing field `customers`"},
       }) {
    auto got = read_stored_message_table(input);
    ASSERT_FALSE(got.has_value()) << input;
    EXPECT_EQ(got.error().message, error) << input;
  }
  auto without_names = read_stored_message_table(
      R"({"table":"t","customers":"c","relationship":"r","fields":["1","2","3","4","5","6","7","8"],"addresses":[],)"
      R"("keeps_originals":false,"extra":{"a":1}})");
  ASSERT_TRUE(without_names.has_value());
  EXPECT_TRUE(without_names->names.empty());
  EXPECT_EQ(json::to_text(*without_names).find("names"), std::string::npos);
}

TEST(MailSetup, FolderListing) {
  MessageFolderListing listing{"/home/a/Mail", {MessageFolderFile{"a.eml", 10}, MessageFolderFile{"B.msg", 0}}, 2};
  EXPECT_EQ(json::to_text(listing),
            R"({"folder":"/home/a/Mail","files":[{"name":"a.eml","size":10},{"name":"B.msg","size":0}],"others":2})");
  EXPECT_EQ(json::to_text(MessageFolderListing{"/x", {}, 0}), R"({"folder":"/x","files":[],"others":0})");
  expect_round_trip(listing);
}

}  // namespace mail_records_test
}  // namespace velk::core::mail

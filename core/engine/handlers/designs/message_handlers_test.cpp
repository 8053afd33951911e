// Message tables through the engine: setting up, adopting and mending them, their listing, the
// grants and sight that follow the customer table, and where their fields are used.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/access/message_follow.hpp"
#include "core/access/sight.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/engine/engine_testing.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/mail/message_files.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/protocol_debug_text.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace message_handlers_test {
namespace t = testing;
namespace K = kinds;
using R = ResponseKind;

struct MessageCommands : t::EngineFixture {
  std::string send(const std::string& request) { return text(t::full_caller, request); }

  static MessageSetup people_setup() {
    MessageSetup s;
    s.customers = "t_people";
    s.key = "_id";
    s.name = "Mail";
    s.join_name = " People mail ";
    s.names = {"Person", "Sent", "From", "To", "Cc", "Subject", "Text", "Attachments", "Message id"};
    s.addresses = {address_source::Field{"code"}};
    s.label = "name";
    s.keeps_originals = true;
    return s;
  }

  Answer set_up(const MessageSetup& s, const Caller& who = t::full_caller) {
    return run(who, Command::make<K::set_up_messages>({s}));
  }

  MessageTables listing(const Caller& who = t::full_caller) {
    auto a = run(who, Command::make<K::list_message_tables>());
    EXPECT_TRUE(a) << (a ? "" : debug_text(a.error()));
    return a ? t::data_of<R::message_tables>(*a) : MessageTables{};
  }

  std::string one(const std::string& sql) {
    auto v = engine->database.connection.first_text(sql);
    return v && *v ? **v : std::string("(none)");
  }

  std::int64_t count(const std::string& sql) {
    auto v = engine->database.connection.first_int64(sql);
    return v && *v ? **v : -1;
  }

  // A table made through the engine; fields as (name, kind) pairs.
  void make_table(std::string_view name, std::vector<std::pair<std::string, std::string>> fields) {
    std::string list;
    for (const auto& [field, kind] : fields) {
      list += fmt::format(R"({}{{"display_name":"{}","field_type":{{"kind":"{}"}}}})", list.empty() ? "" : ",", field,
                          kind);
    }
    const std::string made =
        send(fmt::format(R"({{"command":"create_table","args":{{"display_name":"{}","fields":[{}]}}}})", name, list));
    ASSERT_TRUE(made.starts_with(R"({"response":"table")")) << made;
  }
};

TEST_F(MessageCommands, AFirstSetUpMakesTheTableItsJoinAndTheGrantsThatFollowTheCustomers) {
  auto made = set_up(people_setup());
  ASSERT_TRUE(made) << debug_text(made.error());
  const MessageTables& answered = t::data_of<R::message_tables>(*made);
  ASSERT_EQ(answered.tables.size(), 1u);
  const MessageTable& m = answered.tables[0];
  EXPECT_EQ(m.customers, "t_people");
  EXPECT_EQ(m.relationship, "People mail");  // trimmed
  EXPECT_TRUE(m.missing.empty());
  EXPECT_FALSE(m.kept_originals);
  EXPECT_TRUE(answered.may_set_up);
  EXPECT_EQ(answered, listing());

  // Nine fields: the key (an integer for the record number), then the eight parts.
  const std::string def = send(fmt::format(R"({{"command":"describe_table","args":{{"table":"{}"}}}})", m.table));
  for (const char* part : {R"("display_name":"Person","field_type":{"kind":"integer"})",
                           R"("display_name":"Sent","field_type":{"kind":"timestamp"})",
                           R"("display_name":"Text","field_type":{"kind":"memo"})",
                           R"("display_name":"Message id","field_type":{"kind":"text","max_len":null})"}) {
    EXPECT_NE(def.find(part), std::string::npos) << part << "\n" << def;
  }
  EXPECT_EQ(one("SELECT from_table || '>' || to_table FROM _sys_relationships WHERE name = 'People mail'"),
            "t_people>" + m.table);

  // The reader may read people, not change them; the clerk changes them through a row filter.
  EXPECT_EQ(one(fmt::format("SELECT can_read || can_create || can_update || can_delete || coalesce(row_filter, '-') "
                            "FROM _sys_permissions WHERE role_id = 3 AND table_ident = '{}'",
                            m.table)),
            "1000-");
  EXPECT_EQ(one(fmt::format("SELECT can_read || can_create || can_update || can_delete || row_filter "
                            "FROM _sys_permissions WHERE role_id = 4 AND table_ident = '{}'",
                            m.table)),
            "1111" + std::string(message_follow_marker));

  // The clerk sees only Ann's messages: the marker is never applied, the customers' sight is.
  ASSERT_TRUE(engine->database.connection.exec(
      fmt::format("INSERT INTO \"{0}\" (\"_id\", \"{1}\") VALUES (1, 1), (2, 2), (3, 1)", m.table,
                  one(fmt::format("SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' "
                                  "AND display_name = 'Person'",
                                  m.table)))));
  auto sight = user_sight(engine->database.connection, t::clerk_caller.user_id, m.table,
                          sight_readers(engine->database.connection));
  ASSERT_TRUE(sight);
  ASSERT_TRUE(sight->row_filter);
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM \"{}\" WHERE {}", m.table, *sight->row_filter)), 2);
  auto open = user_sight(engine->database.connection, t::reader_caller.user_id, m.table,
                         sight_readers(engine->database.connection));
  ASSERT_TRUE(open);
  EXPECT_FALSE(open->row_filter);

  // The reader lists the table but may not set one up.
  const MessageTables seen = listing(t::reader_caller);
  EXPECT_EQ(seen.tables.size(), 1u);
  EXPECT_FALSE(seen.may_set_up);
  EXPECT_TRUE(seen.adoptable.empty());

  // The customer fields the set-up reads say so.
  const std::string code = send(R"({"command":"field_usage","args":{"table":"t_people","field":"code"}})");
  EXPECT_NE(code.find(R"("messages":[{"customers":"People","part":"address"}])"), std::string::npos) << code;
  const std::string name = send(R"({"command":"field_usage","args":{"table":"t_people","field":"name"}})");
  EXPECT_NE(name.find(R"("messages":[{"customers":"People","part":"label"}])"), std::string::npos) << name;
  const std::string sent =
      send(fmt::format(R"({{"command":"field_usage","args":{{"table":"{}","field":"{}"}}}})", m.table, m.fields.sent));
  EXPECT_NE(sent.find(R"("messages":[{"customers":"People","part":"sent"}])"), std::string::npos) << sent;
}

TEST_F(MessageCommands, AGrantOnTheCustomersNarrowsTheMessageTableAtOnce) {
  ASSERT_TRUE(set_up(people_setup()));
  const std::string table = listing().tables.at(0).table;
  auto row = [&] {
    return one(
        fmt::format("SELECT can_read || can_create || can_update || can_delete || coalesce(row_filter, '-') "
                    "FROM _sys_permissions WHERE role_id = 3 AND table_ident = '{}'",
                    table));
  };
  const std::string grant =
      R"({"command":"grant","args":{"role":"Reader","table":"t_people","permissions":)"
      R"({"read":true,"create":false,"update":true,"delete":false},"filter":FILTER,"field_access":{}}})";
  auto with = [&](std::string filter) {
    std::string g = grant;
    g.replace(g.find("FILTER"), 6, filter);
    const std::string a = send(g);
    ASSERT_TRUE(a.starts_with(R"({"response")")) << a;
  };
  with(R"("salary > 5")");
  EXPECT_EQ(row(), "1000" + std::string(message_follow_marker));
  // Giving update on the customers gives nothing back to the messages; lifting the filter unmarks them.
  with("null");
  EXPECT_EQ(row(), "1000-");
  const std::string own = send(fmt::format(
      R"({{"command":"grant","args":{{"role":"Reader","table":"{}","permissions":{{"read":true,"create":true,)"
      R"("update":true,"delete":true}},"filter":null,"field_access":{{}}}}}})",
      table));
  ASSERT_TRUE(own.starts_with(R"({"response")")) << own;
  EXPECT_EQ(row(), "1111-");
}

TEST_F(MessageCommands, RefusedSetUpsLeaveNothingBehind) {
  make_table("Firms", {{"Title", "text"}});
  ASSERT_TRUE(engine->database.connection.exec(
      "INSERT INTO t_people (\"_id\", name, code) VALUES (3, 'Ann', 'c'), (4, 'Ann', 'd')"));
  ASSERT_TRUE(send(R"({"command":"save_form","args":{"table":"t_people","form":{"name":"Card","width":100,"items":[],)"
                   R"("when_opened":null,"when_new":null},"rename_from":null}})")
                  .starts_with(R"({"response":"form")"));
  struct Case {
    const char* why;
    std::function<void(MessageSetup&)> change;
    const char* said;
  };
  const Case cases[] = {
      {"no address",
       [](MessageSetup& s) {
         s.addresses.clear();
         s.label = "nope";
       },
       "messages.noAddresses"},
      {"address gone", [](MessageSetup& s) { s.addresses = {address_source::Field{"nope"}}; }, "schema.noSuchField"},
      {"label gone", [](MessageSetup& s) { s.label = "nope"; }, "schema.noSuchField"},
      {"related join gone", [](MessageSetup& s) { s.addresses = {address_source::Related{"nope", "code"}}; },
       "join.noSuch"},
      {"key gone", [](MessageSetup& s) { s.key = "nope"; }, "schema.noSuchField"},
      {"key repeats", [](MessageSetup& s) { s.key = "name"; }, "messages.keyRepeats"},
      {"blank join", [](MessageSetup& s) { s.join_name = "  "; }, "messages.joinNeedsName"},
      {"no such form", [](MessageSetup& s) { s.form = "card"; }, "messages.noForm"},
      {"table name taken", [](MessageSetup& s) { s.name = "firms"; }, "schema.tableTaken"},
  };
  const std::int64_t tables = count("SELECT count(*) FROM _sys_table_meta");
  for (const Case& c : cases) {
    MessageSetup s = people_setup();
    c.change(s);
    auto a = set_up(s);
    EXPECT_EQ(t::said_key(a), c.said) << c.why;
    EXPECT_EQ(count("SELECT count(*) FROM _sys_table_meta"), tables) << c.why;
    EXPECT_EQ(count("SELECT count(*) FROM _sys_relationships"), 0) << c.why;
  }
  auto repeated = set_up([] {
    MessageSetup s = people_setup();
    s.key = "name";
    return s;
  }());
  ASSERT_FALSE(repeated);
  EXPECT_NE(debug_text(repeated.error()).find("3 records share “Ann”"), std::string::npos)
      << debug_text(repeated.error());

  // A form of the exact name gets the panel below its items, across the form.
  MessageSetup with_form = people_setup();
  with_form.form = "Card";
  ASSERT_TRUE(set_up(with_form));
  const std::string card = send(R"({"command":"list_forms","args":{"table":"t_people"}})");
  EXPECT_NE(card.find(R"("item":"related","relationship":"People mail")"), std::string::npos) << card;
  EXPECT_NE(card.find(R"("at":{"x":2,"y":3,"w":96,"h":30})"), std::string::npos) << card;

  // The message table keeps no messages of its own, and the join's name is taken.
  MessageSetup of_messages = people_setup();
  of_messages.customers = listing().tables.at(0).table;
  of_messages.addresses = {address_source::Field{listing().tables.at(0).fields.from}};
  of_messages.label = std::nullopt;
  EXPECT_EQ(t::said_key(set_up(of_messages)), "messages.ofMessages");
  MessageSetup firms = people_setup();
  firms.customers = one("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Firms'");
  firms.addresses = {
      address_source::Field{one("SELECT field_ident FROM _sys_field_meta WHERE display_name = 'Title'")}};
  firms.label = std::nullopt;
  firms.name = "Firm mail";
  EXPECT_EQ(t::said_key(set_up(firms)), "messages.joinTaken");
}

TEST_F(MessageCommands, AChangeMendsLostPartsAndStopsKeepingOriginals) {
  ASSERT_TRUE(set_up(people_setup()));
  const MessageTable m = listing().tables.at(0);
  const Connection& db = engine->database.connection;
  ASSERT_TRUE(create_message_file_tables(db));
  ASSERT_TRUE(store_message_file(db, m.table, 1, "a.eml", ByteList{1, 2, 3}, std::string(64, 'a')));
  EXPECT_EQ(listing().tables.at(0).kept_originals, (KeptOriginals{1, 3}));

  // The subject field is renamed; the next opening remembers the new name, so once the field is
  // dropped it is missing under that name.
  ASSERT_TRUE(
      send(fmt::format(R"({{"command":"rename_field","args":{{"table":"{}","field":"{}","display_name":"Topic"}}}})",
                       m.table, m.fields.subject))
          .starts_with(R"({"response":"table")"));
  const auto path = engine->database.path;
  engine.reset();
  auto reopened = open_database_file(path, rebuild_view_at_opening);
  ASSERT_TRUE(reopened);
  engine = new_engine(std::move(*reopened));
  ASSERT_TRUE(
      send(fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", m.table, m.fields.subject))
          .starts_with(R"({"response":"table")"));
  EXPECT_EQ(listing().tables.at(0).missing, std::vector<std::string>{"Topic"});

  MessageSetup change = people_setup();
  change.keeps_originals = false;
  change.join_name = "ignored while the join holds";
  auto changed = set_up(change);
  ASSERT_TRUE(changed) << debug_text(changed.error());
  const MessageTable after = t::data_of<R::message_tables>(*changed).tables.at(0);
  EXPECT_TRUE(after.missing.empty());
  EXPECT_EQ(after.relationship, "People mail");
  EXPECT_FALSE(after.keeps_originals);
  EXPECT_FALSE(after.kept_originals);
  EXPECT_EQ(count("SELECT count(*) FROM _sys_message_files"), 0);
  EXPECT_EQ(one(fmt::format("SELECT display_name FROM _sys_field_meta WHERE table_ident = '{}' AND field_ident = '{}'",
                            m.table, after.fields.subject)),
            "Topic");

  // A field under the wanted name of a wrong kind is refused; one of a fitting kind is taken.
  auto add_named = [&](const std::string& kind, const std::string& name) {
    const std::string made = send(fmt::format(
        R"({{"command":"add_field","args":{{"table":"{}","field":{{"display_name":"placeholder","field_type":{{"kind":"{}"}}}}}}}})",
        m.table, kind));
    ASSERT_TRUE(made.starts_with(R"({"response":"table")")) << made;
    const std::string ident = one(fmt::format(
        "SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' AND display_name = 'placeholder'", m.table));
    ASSERT_TRUE(
        send(fmt::format(R"({{"command":"rename_field","args":{{"table":"{}","field":"{}","display_name":"{}"}}}})",
                         m.table, ident, name))
            .starts_with(R"({"response":"table")"));
  };
  ASSERT_TRUE(
      send(fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", m.table, after.fields.cc))
          .starts_with(R"({"response":"table")"));
  add_named("integer", " CC ");
  EXPECT_EQ(t::said_key(set_up(change)), "messages.wrongKind");
  ASSERT_TRUE(send(fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", m.table,
                               one(fmt::format("SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' "
                                               "AND display_name = 'CC'",
                                               m.table))))
                  .starts_with(R"({"response":"table")"));
  add_named("memo", "cc");
  auto taken = set_up(change);
  ASSERT_TRUE(taken) << debug_text(taken.error());
  EXPECT_EQ(one(fmt::format("SELECT display_name FROM _sys_field_meta WHERE table_ident = '{}' AND field_ident = '{}'",
                            m.table, t::data_of<R::message_tables>(*taken).tables.at(0).fields.cc)),
            "cc");

  // The join deleted: made again under the old name when the request's is blank.
  ASSERT_TRUE(send(R"({"command":"delete_relationship","args":{"name":"People mail","take_dependants":true}})")
                  .starts_with(R"({"response")"));
  EXPECT_EQ(listing().tables.at(0).missing.back(), "People mail");
  change.join_name = "  ";
  auto rejoined = set_up(change);
  ASSERT_TRUE(rejoined) << debug_text(rejoined.error());
  EXPECT_EQ(t::data_of<R::message_tables>(*rejoined).tables.at(0).relationship, "People mail");
  EXPECT_TRUE(t::data_of<R::message_tables>(*rejoined).tables.at(0).missing.empty());
}

TEST_F(MessageCommands, ATableMadeForMessagesIsOfferedAndAdopted) {
  make_table("Letters", {{"Person", "integer"},
                         {"Sent", "timestamp"},
                         {"From", "text"},
                         {"To", "text"},
                         {"Cc", "text"},
                         {"Subject", "memo"},
                         {"Body", "memo"},
                         {"Files", "memo"},
                         {"Id", "text"}});
  const std::string letters = one("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Letters'");
  const std::string person = one("SELECT field_ident FROM _sys_field_meta WHERE display_name = 'Person'");
  ASSERT_TRUE(
      send(fmt::format(R"({{"command":"save_relationship","args":{{"relationship":{{"name":"Letters",)"
                       R"("from":{{"table":"t_people","fields":["_id"]}},"to":{{"table":"{}","fields":["{}"]}}}}}}}})",
                       letters, person))
          .starts_with(R"({"response":"relationship")"));
  const MessageTables offered = listing();
  ASSERT_EQ(offered.adoptable.size(), 1u);
  const Adoptable& a = offered.adoptable[0];
  EXPECT_EQ(a.customers, "t_people");
  EXPECT_EQ(a.table, letters);
  EXPECT_EQ(a.relationship, "Letters");

  MessageSetup adopt = people_setup();
  adopt.join_name = "Letters";
  adopt.adopt = Adopted{letters, a.fields};
  adopt.adopt->fields.to = a.fields.from;
  EXPECT_EQ(t::said_key(set_up(adopt)), "messages.adoptSameField");
  adopt.adopt->fields = a.fields;
  adopt.adopt->fields.sent = a.fields.from;
  EXPECT_EQ(t::said_key(set_up(adopt)), "messages.wrongKind");
  adopt.adopt->fields = a.fields;
  adopt.adopt->fields.message_id = person;
  EXPECT_EQ(t::said_key(set_up(adopt)), "messages.wrongKind");
  adopt.adopt->fields = a.fields;
  adopt.adopt->table = "t_people";
  EXPECT_EQ(t::said_key(set_up(adopt)), "messages.adoptedAlready");
  adopt.adopt->table = letters;
  auto adopted = set_up(adopt);
  ASSERT_TRUE(adopted) << debug_text(adopted.error());
  const MessageTables after = t::data_of<R::message_tables>(*adopted);
  ASSERT_EQ(after.tables.size(), 1u);
  EXPECT_EQ(after.tables[0].table, letters);
  EXPECT_TRUE(after.adoptable.empty());
  EXPECT_EQ(count(fmt::format("SELECT count(*) FROM _sys_permissions WHERE table_ident = '{}'", letters)), 2);
}

TEST_F(MessageCommands, OpeningBringsMessageTablesUpToDateOnlyWhenWritable) {
  const auto path = engine->database.path;
  ASSERT_TRUE(engine->database.connection.exec("CREATE TABLE _sys_message_originals (x)"));
  engine.reset();
  {
    auto ro = open_read_only(path);
    ASSERT_TRUE(ro);
    auto e = new_engine(std::move(*ro));
    EXPECT_EQ(
        *e->database.connection.first_int64("SELECT count(*) FROM sqlite_schema WHERE name = '_sys_message_originals'"),
        std::optional<std::int64_t>(1));
  }
  auto rw = open_database_file(path, rebuild_view_at_opening);
  ASSERT_TRUE(rw);
  auto e = new_engine(std::move(*rw));
  EXPECT_EQ(
      *e->database.connection.first_int64("SELECT count(*) FROM sqlite_schema WHERE name = '_sys_message_originals'"),
      std::optional<std::int64_t>(0));
}

TEST_F(MessageCommands, AnOriginalOpensOnlyForACallerWhoSeesAllOfTheMessage) {
  // Reading is gated before anything is looked up: a table the reader cannot read is refused as such.
  make_table("Firms", {{"Title", "text"}});
  const std::string firms = one("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Firms'");
  auto original = [&](const Caller& who, const std::string& table, std::int64_t id) {
    return run(who, Command::make<K::read_original>({table, id}));
  };
  ASSERT_TRUE(
      engine->database.connection.run("UPDATE _sys_permissions SET can_read = 0 WHERE table_ident = ?1", firms));
  EXPECT_EQ(t::said_key(original(t::reader_caller, firms, 1)), "denied.read");
  EXPECT_EQ(t::said_key(original(t::full_caller, "t_people", 1)), "messages.notMessages");

  ASSERT_TRUE(set_up(people_setup()));
  const MessageTable m = listing().tables.at(0);
  const Connection& db = engine->database.connection;
  const std::string key = one(fmt::format(
      "SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' AND display_name = 'Person'", m.table));
  ASSERT_TRUE(db.exec(fmt::format("INSERT INTO \"{}\" (\"_id\", \"{}\") VALUES (1, 1), (2, 2), (3, 1)", m.table, key)));
  ASSERT_TRUE(create_message_file_tables(db));
  ASSERT_TRUE(store_message_file(db, m.table, 1, "hello.eml", ByteList{'h', 'i'}, std::string(64, 'b')));
  ASSERT_TRUE(store_message_file(db, m.table, 2, "bob.eml", ByteList{'b'}, std::string(64, 'c')));

  auto opened = original(t::full_caller, m.table, 1);
  ASSERT_TRUE(opened) << debug_text(opened.error());
  EXPECT_EQ(t::data_of<R::original>(*opened), (Original{"hello.eml", Base64Bytes{ByteList{'h', 'i'}}}));
  EXPECT_EQ(t::said_key(original(t::full_caller, m.table, 3)), "messages.noOriginal");
  EXPECT_EQ(t::said_key(original(t::full_caller, m.table, 99)), "messages.noMessage");
  // Bob's message is outside the clerk's sight of the people; Ann's is not.
  EXPECT_EQ(t::said_key(original(t::clerk_caller, m.table, 2)), "messages.noMessage");
  EXPECT_TRUE(original(t::clerk_caller, m.table, 1));
  ASSERT_TRUE(db.run("UPDATE _sys_permissions SET field_access = ?1 WHERE role_id = 3 AND table_ident = ?2",
                     fmt::format(R"({{"{}":"hidden"}})", m.fields.text), m.table));
  EXPECT_EQ(t::said_key(original(t::reader_caller, m.table, 1)), "messages.originalHidden");

  MessageSetup not_kept = people_setup();
  not_kept.keeps_originals = false;
  ASSERT_TRUE(set_up(not_kept));
  EXPECT_EQ(t::said_key(original(t::full_caller, m.table, 1)), "messages.noOriginal");
}

// Addresses taken from a related table are as much out of sight as the records and fields of it
// the role does not show: the messages' address parts are hidden with them, and only with them.
TEST_F(MessageCommands, AddressPartsAreHiddenWhereTheRelatedAddressesAreOutOfSight) {
  make_table("Contacts", {{"Person", "integer"}, {"Email", "text"}, {"Phone", "text"}});
  const std::string contacts = one("SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Contacts'");
  const auto field = [&](std::string_view name) {
    return one(fmt::format("SELECT field_ident FROM _sys_field_meta WHERE table_ident = '{}' AND display_name = '{}'",
                           contacts, name));
  };
  ASSERT_TRUE(
      send(fmt::format(R"({{"command":"save_relationship","args":{{"relationship":{{"name":"Contacts of people",)"
                       R"("from":{{"table":"t_people","fields":["_id"]}},"to":{{"table":"{}","fields":["{}"]}}}}}}}})",
                       contacts, field("Person")))
          .starts_with(R"({"response")"));
  MessageSetup s = people_setup();
  s.addresses = {address_source::Related{"Contacts of people", field("Email")}};
  ASSERT_TRUE(set_up(s));
  const MessageTable m = listing().tables.at(0);
  const std::set<std::string> parts{m.fields.from, m.fields.to, m.fields.cc, m.fields.message_id};
  struct Case {
    std::string_view grant;  // the Reader's grant on the contacts
    bool hidden;
  };
  const Case cases[] = {
      {R"("permissions":{"read":true,"create":false,"update":false,"delete":false},"filter":null,"field_access":{}})",
       false},
      {R"("permissions":{"read":true,"create":false,"update":false,"delete":false},"filter":null,)"
       R"("field_access":{"PHONE":"hidden"}})",
       false},
      {R"("permissions":{"read":true,"create":false,"update":false,"delete":false},"filter":null,)"
       R"("field_access":{"EMAIL":"hidden"}})",
       true},
      {R"("permissions":{"read":true,"create":false,"update":false,"delete":false},"filter":"Person > 1",)"
       R"("field_access":{}})",
       true},
      {R"("permissions":{"read":false,"create":false,"update":false,"delete":false},"filter":null,"field_access":{}})",
       true},
  };
  for (const Case& c : cases) {
    std::string grant(c.grant);
    for (const auto& [word, name] : {std::pair{"PHONE", "Phone"}, std::pair{"EMAIL", "Email"}}) {
      if (auto at = grant.find(word); at != std::string::npos) grant.replace(at, 5, field(name));
    }
    const std::string granted =
        send(fmt::format(R"({{"command":"grant","args":{{"role":"Reader","table":"{}",{}}})", contacts, grant));
    ASSERT_TRUE(granted.starts_with(R"({"response")")) << granted;
    auto sight = table_rights_for(*engine, t::reader_caller.user_id, false, m.table);
    ASSERT_TRUE(sight) << debug_text(sight.error());
    for (const std::string& part : parts) EXPECT_EQ(sight->hidden.contains(part), c.hidden) << grant << " " << part;
    // The subject and the text were never matched by an address: they stay in sight.
    EXPECT_FALSE(sight->hidden.contains(m.fields.subject)) << grant;
    auto owner = table_rights_for(*engine, t::admin_caller.user_id, false, m.table);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->hidden.empty()) << grant;
  }
}

// A quote inside an ident stays inside its quoted name in the condition the sight adds.
TEST_F(MessageCommands, TheNarrowedSightQuotesEveryIdent) {
  const Connection& db = engine->database.connection;
  // The filters here are written as the SQL they stand for, so the quoting of the narrowing is all that is looked at.
  const SightReaders as_written{
      [](std::string_view, std::string_view filter) -> velk::Expected<std::string, CoreError> {
        return std::string(filter);
      },
      {},
      {}};
  ASSERT_TRUE(db.exec(
      "CREATE TABLE \"mail\"\"s\" (\"_id\" INTEGER PRIMARY KEY, \"who\"\"m\" INTEGER);"
      "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('mail\"s', 'Mail');"
      "INSERT INTO \"mail\"\"s\" VALUES (1, 1), (2, 2);"
      "CREATE TABLE _sys_messages (table_ident TEXT PRIMARY KEY, customers TEXT NOT NULL, definition TEXT NOT NULL,"
      " created_at TEXT NOT NULL DEFAULT '', updated_at TEXT NOT NULL DEFAULT '');"
      "INSERT INTO _sys_messages (table_ident, customers, definition) VALUES ('mail\"s', 't_people',"
      " '{\"table\":\"mail\\\"s\",\"customers\":\"t_people\",\"relationship\":\"R\"}');"
      "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (7, 'R', 't_people', 'mail\"s');"
      "INSERT INTO _sys_relationship_fields VALUES (7, 0, '_id', 'who\"m');"
      "INSERT INTO _sys_permissions (role_id, table_ident, can_read, row_filter) VALUES (4, 'mail\"s', 1, '\"who\"\"m\" > 0');"));
  auto sight = user_sight(db, t::clerk_caller.user_id, "mail\"s", as_written);
  ASSERT_TRUE(sight) << sight.error().text();
  EXPECT_EQ(sight->row_filter,
            std::optional<std::string>(
                R"((("who""m" > 0)) AND ("who""m") IN (SELECT "_id" FROM "t_people" WHERE ((name <> 'Bob'))))"));
  EXPECT_EQ(count("SELECT count(*) FROM \"mail\"\"s\" WHERE " + *sight->row_filter), 1);

  // Where no set-up is left the marker is never handed to SQLite: it shows no record.
  ASSERT_TRUE(db.exec(std::string("UPDATE _sys_permissions SET row_filter = '") + std::string(message_follow_marker) +
                      "' WHERE role_id = 4 AND table_ident = 't_people'"));
  auto people = user_sight(db, t::clerk_caller.user_id, "t_people", as_written);
  ASSERT_TRUE(people);
  EXPECT_EQ(count("SELECT count(*) FROM t_people WHERE " + *people->row_filter), 0);
  ASSERT_TRUE(db.exec(
      "UPDATE _sys_permissions SET row_filter = 'name <> ''Bob''' WHERE role_id = 4 AND table_ident = 't_people'"));

  // A join that no longer reaches the message table shows no message.
  ASSERT_TRUE(db.exec("UPDATE _sys_relationships SET to_table = 'elsewhere'"));
  sight = user_sight(db, t::clerk_caller.user_id, "mail\"s", as_written);
  ASSERT_TRUE(sight);
  EXPECT_EQ(sight->row_filter, std::optional<std::string>(R"((("who""m" > 0)) AND 0)"));
}

TEST(MessageFilters, TheMarkerIsTakenOffAndPutBack) {
  const std::string marker(message_follow_marker);
  struct Case {
    std::string filter;
    SplitFilter split;
  };
  const Case cases[] = {
      {marker, {true, std::nullopt}},
      {"  " + marker + " and (Balance > 0) ", {true, "Balance > 0"}},
      {marker + "and()", {true, std::nullopt}},
      {marker + " and( x )", {true, "x"}},
      {marker + " or (Balance > 0)", {false, marker + " or (Balance > 0)"}},
      {"x and " + marker, {false, "x and " + marker}},
      {"  Balance > 0 ", {false, "Balance > 0"}},
      {"  ", {false, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_message_filter(c.filter), c.split) << c.filter;
  EXPECT_EQ(join_message_filter(std::nullopt), marker);
  EXPECT_EQ(join_message_filter(" "), marker);
  EXPECT_EQ(split_message_filter(join_message_filter(" a > 1 ")), (SplitFilter{true, "a > 1"}));
  EXPECT_EQ(marker.size(), 47u);
}

}  // namespace message_handlers_test
}  // namespace velk::core::engine

// Mail filed by an address a role hides, on a database that has lived: a clerk whose role hides the
// people's e-mail field sees no message's From, To, Cc or Message-ID on any road that reads the
// message table, nor its original, and two offices that differ only in that address answer them
// alike; the kept originals are counted as the caller could open them. The owner, an
// administrator and a role that sees every address are answered as before.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/protocol_debug_text.hpp"

namespace velk::core::engine {
namespace sight_mail_test {

using testing::admin_caller;
using testing::clerk_caller;
using testing::full_caller;
using testing::reader_caller;

// The clerk's grant on the people as the ticket's office has it: Bob out of sight, Code (the
// addresses the mail is matched by) hidden. The message table's grants follow it.
constexpr std::string_view clerk_hides_code =
    R"({"command":"grant","args":{"role":"Clerk","table":"t_people","permissions":{"read":true,"create":false,)"
    R"("update":true,"delete":false},"filter":"Name <> 'Bob'","field_access":{"code":"hidden"}}})";

struct MailSight : LivedInFixture {
  Caller dora{"Dora Desk", 0, false, false};
  std::int64_t filed_id = 0;

  void SetUp() override {
    LivedInFixture::SetUp();
    dora = lived_clerk(*engine);
  }
  static bool said(const std::string& answer, std::string_view key) {
    return answer.find(fmt::format(R"("key":"{}")", key)) != std::string::npos;
  }
  static bool refused(const std::string& answer) { return answer.starts_with(R"({"error")"); }

  // Ann's address becomes `address`, and the owner files a message from it that names it in
  // every header that can hold it.
  void office(std::string_view address) {
    ASSERT_FALSE(refused(text(full_caller, clerk_hides_code)));
    ASSERT_TRUE(
        engine->database.connection.exec(fmt::format("UPDATE t_people SET code = '{}' WHERE \"_id\" = 1", address)));
    const std::string mail = fmt::format(
        "From: Ann <{0}>\r\nTo: office@example.com\r\nCc: {0}\r\nSubject: Hired\r\n"
        "Date: Wed, 2 Jul 2025 10:00:00 +0200\r\nMessage-ID: <{0}>\r\n\r\nWelcome.\r\n",
        address);
    const std::string filed = text(
        full_caller, fmt::format(R"({{"command":"add_messages","args":{{"table":"{}","files":[{{"name":"hired.eml",)"
                                 R"("bytes":{}}}],"record":null}}}})",
                                 lived.mail, lived_in::base64_of(mail)));
    ASSERT_FALSE(refused(filed)) << filed;
    auto id = engine->database.connection.first_int64("SELECT max(\"_id\") FROM " + db::quote_ident(lived.mail));
    ASSERT_TRUE(id && *id);
    filed_id = **id;
  }

  // Every command that reads the message table's records, or one message's original.
  std::vector<std::string> roads() const {
    const std::string& m = lived.mail;
    const std::string from = field_of("From");
    const std::string find =
        json::to_text(Find{{FindRequest{{Criterion{.field = from, .test = test::Is{Value::text("x")}}}}}});
    return {
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[],"offset":0,"limit":50}}}})",
                    m),
        fmt::format(R"({{"command":"related_rows","args":{{"relationship":"People mail","table":"t_people","id":1,)"
                    R"("sort":[],"offset":0,"limit":50}}}})"),
        fmt::format(R"({{"command":"export_csv_text","args":{{"table":"{}","find":null,"sort":[]}}}})", m),
        fmt::format(R"({{"command":"read_original","args":{{"table":"{}","id":{}}}}})", m, filed_id),
        R"({"command":"list_message_tables"})",
        fmt::format(R"({{"command":"read_records","args":{{"table":"{}","ids":[1,{}]}}}})", m, filed_id),
        fmt::format(R"({{"command":"record_history","args":{{"table":"{}","id":{}}}}})", m, filed_id),
        fmt::format(R"({{"command":"table_history","args":{{"table":"{}","since":null}}}})", m),
        fmt::format(R"({{"command":"describe_table","args":{{"table":"{}"}}}})", m),
        fmt::format(R"({{"command":"list_choices","args":{{"table":"{}","field":"{}"}}}})", m, from),
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","find":{},"sort":[],"offset":0,"limit":50}}}})",
                    m, find),
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","find":null,"sort":[{{"field":"{}",)"
                    R"("descending":false}}],"offset":0,"limit":50}}}})",
                    m, from),
    };
  }
  std::string field_of(std::string_view name) const {
    auto ident = engine->database.connection.first_text(
        "SELECT field_ident FROM _sys_field_meta WHERE table_ident = ?1 AND display_name = ?2", lived.mail, name);
    return ident && *ident ? **ident : std::string();
  }
  // The answers, with the times records were made and changed taken out: two offices are made
  // a moment apart.
  std::vector<std::string> answers(const Caller& who) {
    static const std::regex when(R"re("(created_at|updated_at|at)":"[^"]*")re");
    std::vector<std::string> out;
    for (const std::string& road : roads()) out.push_back(std::regex_replace(text(who, road), when, "\"$1\":\"\""));
    return out;
  }
};

TEST_F(MailSight, AClerkWhoseRoleHidesTheAddressSeesItOnNoRoadAndTwoOfficesAnswerAlike) {
  const std::string one = "ann@a.example";
  ASSERT_NO_FATAL_FAILURE(office(one));
  const std::vector<std::string> first = answers(dora);
  const std::vector<std::string> road = roads();
  for (std::size_t i = 0; i < first.size(); ++i) {
    for (std::string_view shown :
         {std::string_view(one), std::string_view("ann@example.com"), std::string_view("a.example")}) {
      EXPECT_EQ(first[i].find(shown), std::string::npos) << road[i] << " -> " << first[i];
    }
  }
  EXPECT_TRUE(said(first[3], "messages.originalHidden")) << first[3];
  EXPECT_EQ(first[4].find("kept_originals"), std::string::npos) << "no count of originals she cannot open";
  EXPECT_NE(first[0].find("Hired"), std::string::npos) << "the rest of the message still shows: " << first[0];
  EXPECT_NE(first[1].find("Hired"), std::string::npos) << first[1];

  // The owner, an administrator and a role that hides only what no address is matched by (Rita's
  // role hides the salary and keeps the addresses read-only) see the address where they did.
  for (const Caller& who : {full_caller, admin_caller, reader_caller}) {
    const std::vector<std::string> seen = answers(who);
    for (std::size_t i : {0, 1, 2, 5}) EXPECT_NE(seen[i].find(one), std::string::npos) << road[i] << " -> " << seen[i];
    EXPECT_FALSE(refused(seen[3])) << seen[3];
    EXPECT_NE(seen[4].find("kept_originals"), std::string::npos) << seen[4];
  }

  // Another office, alike but for Ann's address (of another length), answers the clerk word for word.
  LivedInFixture::SetUp();
  ASSERT_NO_FATAL_FAILURE(office("a.longer.name@b.example.net"));
  EXPECT_EQ(answers(dora), first);
}

TEST_F(MailSight, KeptOriginalsAreCountedOnlyOnTheMessagesInSight) {
  const auto kept = [&](const Caller& who) {
    const Answer listed = run(who, Command::make<kinds::list_message_tables>({}));
    EXPECT_TRUE(listed) << (listed ? "" : debug_text(listed.error()));
    return listed ? testing::data_of<ResponseKind::message_tables>(*listed).tables.at(0).kept_originals
                  : std::optional<mail::KeptOriginals>();
  };
  const Connection& db = engine->database.connection;
  const auto all = db.first_int64("SELECT count(*) FROM _sys_message_bytes");
  ASSERT_TRUE(all && *all && **all >= 2);
  // Carl's role shows Ann and not Bob: of the originals, only Ann's offer is his to open.
  const std::string offer = lived_in::message("Ann <ann@example.com>", "Offer");
  EXPECT_EQ(kept(clerk_caller), (mail::KeptOriginals{1, offer.size()}));
  for (const Caller& who : {full_caller, admin_caller, reader_caller}) {
    const auto told = kept(who);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->count, static_cast<std::uint64_t>(**all));
  }
  // A clerk whose role shows none of the mail is told of no original.
  ASSERT_FALSE(refused(text(full_caller, R"({"command":"grant","args":{"role":"Clerk","table":"t_people",)"
                                         R"("permissions":{"read":true,"create":false,"update":false,"delete":false},)"
                                         R"("filter":"Name = 'Nobody'","field_access":{}}})")));
  EXPECT_FALSE(kept(clerk_caller));
}

}  // namespace sight_mail_test
}  // namespace velk::core::engine

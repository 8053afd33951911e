// The news of deleted records, caught up on at desks over TLS on loopback on a database that has
// lived: a clerk whose role keeps Bob out of sight hears of the deletions of records it saw, and of
// none it did not; a person who sees the whole table and an administrator hear of every one.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/hidden_designs_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/command_json.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/hidden_designs_host_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {
namespace deletion_news_host_test {

using core::people::PasswordText;

TEST(DeletionNewsAtADesk, AClerkHearsOnlyOfDeletedRecordsItsFilterShowed) {
  HiddenDesignsHost office;
  ASSERT_NO_FATAL_FAILURE(start_hidden_designs_host(office));
  auto code = new_pairing_code(*office.state);
  ASSERT_TRUE(code);
  auto pairing = pair_with_code(office.addresses, *code, "desk-pc", std::nullopt);
  ASSERT_TRUE(pairing) << pairing.error().text();
  const auto desk_of = [&](std::string_view login, std::string_view version = core::db::program_version) {
    auto link = sign_in(office.addresses, *pairing, std::string(login),
                        PasswordText(core::engine::hidden_designs_password), {}, version);
    EXPECT_TRUE(link) << login << ": " << (link ? "" : link.error().text());
    return link;
  };
  const std::shared_ptr<core::engine::Engine>& engine = office.engine;
  auto clerk = desk_of("carl");
  auto older = desk_of("carl", "1.4.1");
  auto full = desk_of("fay");
  auto boss = desk_of("boss");
  ASSERT_TRUE(clerk && older && full && boss);
  const auto answer = [](HostLink& link, const std::string& request) {
    auto command = core::protocol::command_from_text(request);
    EXPECT_TRUE(command) << request;
    if (!command) return std::string("(not a command)");
    auto answered = link.send_command(*command);
    return answered ? core::json::to_text(*answered) : core::json::to_text(answered.error());
  };
  const auto owner = [&](const std::string& request) {
    const std::string told = core::engine::handle_request_text(*engine, core::testing::full_caller, request);
    EXPECT_FALSE(told.starts_with(R"({"error")")) << request << " -> " << told;
    return told;
  };

  // A second Bob, out of the clerk's sight, and Dee in it, added and then deleted by the owner, with
  // a payment, in a table the clerk's role does not narrow.
  const std::string added = owner(
      R"({"command":"commit_edit","args":{"table":"t_people","edits":[)"
      R"({"edit":"insert","values":{"name":{"type":"text","value":"Bob"},"salary":{"type":"integer","value":30}}},)"
      R"({"edit":"insert","values":{"name":{"type":"text","value":"Dee"},"salary":{"type":"integer","value":40}}}]}})");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(added, m, std::regex(R"re("inserted":\[(\d+),(\d+)\])re"))) << added;
  const std::int64_t bob = std::stoll(m[1]);
  const std::int64_t dee = std::stoll(m[2]);
  const std::string payments = "payments";
  const std::string paid = owner(fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{}}}}]}}}})", payments));
  ASSERT_TRUE(std::regex_search(paid, m, std::regex(R"re("inserted":\[(\d+)\])re"))) << paid;
  const std::int64_t payment = std::stoll(m[1]);

  // Each desk, and the owner at the host, resumes from its own mark.
  const auto mark_of = [&](const std::string& caught) {
    std::smatch high;
    EXPECT_TRUE(std::regex_search(caught, high, std::regex(R"re("high":(\d+))re"))) << caught;
    return high.size() > 1 ? high[1].str() : std::string("0");
  };
  const std::string catch_up_from_start = R"({"command":"catch_up","args":{"seen":0}})";
  std::map<HostLink*, std::string> seen;
  for (HostLink* desk : {&*clerk, &*older, &*full, &*boss}) seen[desk] = mark_of(answer(*desk, catch_up_from_start));
  const std::string owner_seen = mark_of(owner(catch_up_from_start));
  owner(fmt::format(R"({{"command":"commit_edit","args":{{"table":"t_people","edits":[)"
                    R"({{"edit":"delete","id":{},"version":0}},{{"edit":"delete","id":{},"version":0}}]}}}})",
                    bob, dee));
  owner(fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"delete","id":{},"version":0}}]}}}})",
      payments, payment));

  const auto news_request = [](const std::string& from) {
    return fmt::format(R"({{"command":"catch_up","args":{{"seen":{}}}}})", from);
  };
  const auto deleted = [](std::string_view table, std::int64_t id) {
    return fmt::format(R"("notice":"row_deleted","table":"{}","id":{}}})", table, id);
  };
  for (HostLink* desk : {&*clerk, &*older}) {
    const std::string news = answer(*desk, news_request(seen[desk]));
    EXPECT_NE(news.find(deleted("t_people", dee)), std::string::npos) << news;
    EXPECT_EQ(news.find(deleted("t_people", bob)), std::string::npos) << "a record the clerk never saw: " << news;
    EXPECT_NE(news.find(deleted(payments, payment)), std::string::npos) << news;
  }
  for (HostLink* desk : {&*full, &*boss}) {
    const std::string news = answer(*desk, news_request(seen[desk]));
    for (const auto& [table, id] : {std::pair{std::string("t_people"), bob}, {"t_people", dee}, {payments, payment}}) {
      EXPECT_NE(news.find(deleted(table, id)), std::string::npos) << news;
    }
  }
  // The owner at the host hears of them all too.
  const std::string at_host = owner(news_request(owner_seen));
  EXPECT_NE(at_host.find(deleted("t_people", bob)), std::string::npos) << at_host;
  EXPECT_NE(at_host.find(deleted("t_people", dee)), std::string::npos) << at_host;
}

}  // namespace deletion_news_host_test
}  // namespace velk::net

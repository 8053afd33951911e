// Two offices that differ only in what a clerk may not see answer his desk alike, over TLS on loopback,
// command by command: the requests of core/engine/sight_twins_test.cpp, sent from a desk of this release
// and from one of the oldest the host still serves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db/formats/program_version.hpp"
#include "core/engine/sight_twins_testing.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/hidden_designs_host_testing.hpp"
#include "net/host/host.hpp"

namespace velk::net {
namespace sight_twins_host_test {

using core::engine::sight_twins::Office;

// An office shared on loopback, with Dora's desk paired and signed in.
struct SharedOffice : LoopbackHost {
  std::optional<HostLink> desk;
};

void share(Office& office, SharedOffice& shared, std::string_view version) {
  ASSERT_NO_FATAL_FAILURE(share_on_loopback(office.folder / "Office.vlk", office.engine, shared));
  auto code = new_pairing_code(*shared.state);
  ASSERT_TRUE(code);
  auto pairing = pair_with_code(shared.addresses, *code, "desk-pc", std::nullopt);
  ASSERT_TRUE(pairing) << pairing.error().text();
  auto link = sign_in(shared.addresses, *pairing, "dora", core::people::PasswordText("long enough words"), {}, version);
  ASSERT_TRUE(link) << link.error().text();
  shared.desk.emplace(std::move(*link));
}

// The desk's answers on every road, then the highest news number it was pushed and the mark its
// catch-up gives at the end.
struct AtDesk {
  std::vector<core::engine::sight_twins::Answered> answers;
  std::uint64_t highest_news = 0;
  std::uint64_t mark = 0;
};

AtDesk at_desk(Office& office, std::string_view version) {
  SharedOffice shared;
  share(office, shared, version);
  if (!shared.desk) return {};
  AtDesk out;
  out.answers = clerks_answers(office, core::engine::sight_twins::clerks_roads(), [&](const std::string& request) {
    auto command = core::protocol::command_from_text(request);
    if (!command) return "(not a command: " + command.error().text() + ")";
    auto answered = shared.desk->send_command(*command);
    return answered ? core::json::to_text(*answered) : core::json::to_text(answered.error());
  });
  out.highest_news = shared.desk->highest_news();
  auto caught_up = shared.desk->send_command(core::protocol::Command::make<core::protocol::kinds::catch_up>({0}));
  const auto* news = caught_up ? caught_up->data_if<core::protocol::ResponseKind::news>() : nullptr;
  EXPECT_NE(news, nullptr);
  if (news != nullptr) out.mark = news->high;
  return out;
}

TEST(SightTwinsAtADesk, OfficesThatDifferOnlyInWhatTheClerkMayNotSeeAnswerHisDeskAlike) {
  using namespace core::engine::sight_twins;
  const std::vector<Road> roads = clerks_roads();
  for (const std::string_view version : {std::string_view(core::db::program_version), std::string_view("1.4.1")}) {
    auto twins = make_twins();
    const AtDesk plain = at_desk(twins->plain, version);
    ASSERT_EQ(plain.answers.size(), roads.size()) << version;
    const AtDesk other_values = at_desk(twins->other_values, version);
    const AtDesk more_hidden = at_desk(twins->more_hidden, version);
    const std::vector<std::string> by_value = apart(plain.answers, other_values.answers, roads);
    const std::vector<std::string> by_record = apart(plain.answers, more_hidden.answers, roads);
    // A push comes once the desk's link is quiet, so how far the pushes had come when the roads ended
    // is the moment's; but none is numbered past the mark the desk's own news gives, which is the same
    // in every office.
    EXPECT_EQ(plain.mark, more_hidden.mark) << "a desk of " << version;
    for (const AtDesk* office : {&plain, &other_values, &more_hidden})
      EXPECT_LE(office->highest_news, office->mark) << "the news pushed to a desk of " << version;
    std::string told;
    for (const std::string& road : by_value) told += "hidden value: " + road + "\n";
    for (const std::string& road : by_record) told += "hidden record: " + road + "\n";
    EXPECT_TRUE(by_value.empty() && by_record.empty())
        << "a desk of " << version << ": " << by_value.size() << " roads apart by a hidden value, " << by_record.size()
        << " by a hidden record, of " << roads.size() << ":\n"
        << told;
  }
}

}  // namespace sight_twins_host_test
}  // namespace velk::net

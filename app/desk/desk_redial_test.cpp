// A window working at a host across a stretch of network that is cut and mended: a request that
// went silent is settled on a link dialled again (a save found by its versions or sent again, a
// reading asked again), a save that adds records stays on its link, and a day without a cut
// dials nothing twice.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include <fstream>

#include "app/desk/desk_testing.hpp"
#include "app/opening/open_in_window.hpp"
#include "core/compat/desk_version.hpp"
#include "core/db/files/create_database.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/json/json.hpp"
#include "core/value/errors/error_said.hpp"
#include "import/run/import_run.hpp"
#include "core/protocol/catalogue/people_rows.hpp"
#include "core/protocol/command_json.hpp"

namespace velk::app {
namespace desk_redial_test {

using core::protocol::ResponseKind;

core::protocol::Command page_command(std::string_view text) {
  auto value = core::json::parsed_value_from_text(text);
  EXPECT_TRUE(value) << text;
  auto command = core::protocol::command_from_parsed_value(*value);
  EXPECT_TRUE(command) << text << ": " << command.error().text();
  return *command;
}

enum class Cut : int { none, both_ways, answers_only };

// The stretch of network between the desk and the host. Cut, every connection it carries and
// every one made during the cut stays open and silent for good (a cable pulled: nothing is closed,
// nothing comes through); once mended, connections made afterwards carry bytes again. Cut
// `answers_only`, the desk's bytes still reach the host and the host's are lost, so a request is
// carried out and its answer never arrives.
class CutRelay {
 public:
  explicit CutRelay(std::uint16_t host_port) : host_port_(host_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    const bool listening = ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
                           ::listen(listener_, 16) == 0 &&
                           ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) == 0;
    EXPECT_TRUE(listening);
    port_ = ntohs(at.sin_port);
    accepting_ = std::thread([this] { accept_all(); });
  }
  ~CutRelay() {
    stop_ = true;
    accepting_.join();
    for (auto& carrying : carried_) carrying.join();
    ::close(listener_);
  }
  CutRelay(const CutRelay&) = delete;
  CutRelay& operator=(const CutRelay&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  void cut(Cut how) {
    std::scoped_lock hold(lock_);
    now_ = how;
    for (auto& state : states_) state->store(how);
  }
  void mend() {
    std::scoped_lock hold(lock_);
    now_ = Cut::none;
  }
  // Once the desk has sent this many more bytes, the host's answers are lost from then on: a large
  // request is carried to the host whole, and its answer never comes back.
  void cut_answers_after(std::int64_t desk_bytes) { cut_after_ = desk_bytes; }
  int connections() {
    std::scoped_lock hold(lock_);
    return static_cast<int>(states_.size());
  }

 private:
  void accept_all() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int desk = ::accept(listener_, nullptr, nullptr);
      if (desk < 0) continue;
      const int host = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(host_port_);
      if (::connect(host, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(desk);
        ::close(host);
        continue;
      }
      std::shared_ptr<std::atomic<Cut>> state;
      {
        std::scoped_lock hold(lock_);
        state = states_.emplace_back(std::make_shared<std::atomic<Cut>>(now_));
      }
      carried_.emplace_back([this, desk, host, state] { carry(desk, host, *state); });
    }
  }

  // Bytes both ways while the connection is not cut; lost while it is. Either end closing closes both.
  void carry(int desk, int host, const std::atomic<Cut>& state) {
    char bytes[16384];
    while (!stop_) {
      pollfd ends[2] = {{desk, POLLIN, 0}, {host, POLLIN, 0}};
      if (::poll(ends, 2, 50) <= 0) continue;
      bool ended = false;
      for (int side = 0; side < 2 && !ended; ++side) {
        if ((ends[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = ::recv(ends[side].fd, bytes, sizeof bytes, 0);
        if (got <= 0) {
          ended = true;
          break;
        }
        if (side == 0 && cut_after_.load() > 0 && cut_after_.fetch_sub(got) <= got) {
          cut_after_ = 0;
          cut(Cut::answers_only);
        }
        const Cut how = state.load();
        const bool passes = how == Cut::none || (how == Cut::answers_only && side == 0);
        if (passes && ::send(side == 0 ? host : desk, bytes, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
          ended = true;
      }
      if (ended) break;
    }
    ::close(desk);
    ::close(host);
  }

  std::uint16_t host_port_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex lock_;
  Cut now_ = Cut::none;
  std::atomic<std::int64_t> cut_after_ = 0;
  std::vector<std::shared_ptr<std::atomic<Cut>>> states_;
  std::list<std::thread> carried_;
  std::thread accepting_;
};

// A request running on a thread of its own, waited for as a person would wait for their save.
class Asked {
 public:
  Asked(Desk& desk, core::protocol::Command command)
      : thread_([this, &desk, command = std::move(command)] {
          auto answer = desk.run_window_command(command);
          std::scoped_lock hold(lock_);
          answer_ = std::move(answer);
          answered_.notify_all();
        }) {}
  ~Asked() { thread_.join(); }
  Asked(const Asked&) = delete;
  Asked& operator=(const Asked&) = delete;
  // The answer, waited for at most `limit`; none while it has not come.
  std::optional<core::engine::Answer> answer(std::chrono::seconds limit) {
    std::unique_lock hold(lock_);
    answered_.wait_for(hold, limit, [&] { return answer_.has_value(); });
    return answer_;
  }

 private:
  std::mutex lock_;
  std::condition_variable answered_;
  std::optional<core::engine::Answer> answer_;
  std::thread thread_;
};

template <class Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds{25});
  }
  return false;
}

// The host's slow step: a desk request of the held kind waits here, after the host counts it as
// running and before the engine is asked, until it is let go, as a long reading on a large table
// takes its time. The host answers its other links meanwhile.
class SlowStep {
 public:
  void hold(core::protocol::CommandKind kind) {
    std::scoped_lock lock(lock_);
    held_ = kind;
    let_go_ = false;
  }
  void let_go() {
    std::scoped_lock lock(lock_);
    let_go_ = true;
    changed_.notify_all();
  }
  // How many requests of the held kind reached the host.
  int seen() {
    std::scoped_lock lock(lock_);
    return seen_;
  }
  void at(const core::protocol::Command& command) {
    std::unique_lock lock(lock_);
    if (!held_ || command.kind() != *held_) return;
    ++seen_;
    changed_.wait(lock, [&] { return let_go_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<core::protocol::CommandKind> held_;
  bool let_go_ = false;
  int seen_ = 0;
};

class WindowAcrossACut : public ::testing::Test {
 protected:
  testing::DeskLayer hosting;
  testing::DeskLayer desking;
  std::shared_ptr<Desk> host_desk = hosting.windows.desk_for_window("main");
  std::shared_ptr<Desk> desk = desking.windows.desk_for_window("main");
  std::filesystem::path shop = hosting.folder / "Shop.vlk";
  std::optional<CutRelay> relay;
  std::string table, name, phone;
  std::int64_t ann = 0;
  std::shared_ptr<SlowStep> slow = std::make_shared<SlowStep>();
  // The release the host plays, when not this one's.
  std::optional<core::compat::DeskVersion> host_plays;

  void TearDown() override { slow->let_go(); }

  void SetUp() override {
    hosting.services->host_settings.before_request = [slow = slow](const core::protocol::Command& command) {
      slow->at(command);
    };
    if (host_plays) hosting.services->host_settings.own_version = *host_plays;
    // Short enough for a test to see each step; a request waiting on its link gives up sooner too.
    desking.services->host_timeouts.redial_after = std::chrono::milliseconds(1000);
    desking.services->host_timeouts.redial_step = std::chrono::milliseconds(1000);
    desking.services->host_timeouts.redial_pause = std::chrono::milliseconds(100);
    desking.services->host_timeouts.read = std::chrono::milliseconds(8000);
    // The host works in a database that has lived: designs, people, history, deleted records put back.
    {
      auto made = core::db::create_database_file(shop, "Shop");
      ASSERT_TRUE(made) << made.error().text();
      ASSERT_TRUE(made->connection.exec(core::testing::people_setup));
    }
    {
      auto opened = open_in_window({shop, std::nullopt}, ClaimIdentity{"host", "1.7.5"}, core_engine_factory());
      ASSERT_TRUE(opened) << window_error_text(opened.error());
      const core::engine::LivedIn lived = core::engine::live_in(*opened->local.engine->shared_engine());
      ASSERT_TRUE(lived.failures.empty()) << lived.failures.front();
    }
    ASSERT_TRUE(host_desk->open({shop, std::nullopt}));
    ASSERT_TRUE(host_desk->run_window_command(core::protocol::Command::make<core::protocol::kinds::create_user>(
        {"carl", "Carl Clerk", core::people::PasswordText("correct horse"), "Administrator"})));
    auto made = host_desk->run_window_command(page_command(
        R"({"command":"create_table","args":{"display_name":"Customers","fields":[{"display_name":"Name","field_type":{"kind":"text"}},{"display_name":"Phone","field_type":{"kind":"text"}}]}})"));
    ASSERT_TRUE(made);
    table = made->data_if<ResponseKind::table>()->ident;
    name = made->data_if<ResponseKind::table>()->fields.at(0).ident;
    phone = made->data_if<ResponseKind::table>()->fields.at(1).ident;
    auto added = host_desk->run_window_command(page_command(insert_of("Ann")));
    ASSERT_TRUE(added);
    ann = added->data_if<ResponseKind::committed>()->inserted.at(0);
    auto started = host_desk->start_sharing();
    ASSERT_TRUE(started) << sharing_error_text(started.error());
    relay.emplace(testing::sharing_port_of(shop));
    NearbyHost host;
    host.fingerprint = *started->fingerprint;
    host.addresses = {relay->address()};
    ASSERT_TRUE(desk->create(desking.folder / "Own.vlk", "Own"));
    auto offered = host_desk->begin_pairing();
    ASSERT_TRUE(offered && offered->pairing);
    auto paired = desk->pair_with_host(host, offered->pairing->code);
    ASSERT_TRUE(paired) << sharing_error_text(paired.error());
    auto connected =
        desking.windows.desk_connect_to_host("main", host, "carl", core::people::PasswordText("correct horse"));
    ASSERT_TRUE(connected) << sharing_error_text(connected.error());
  }

  std::string insert_of(std::string_view value) const {
    return fmt::format(
        R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{"{}":{{"type":"text","value":"{}"}}}}}}]}}}})",
        table, name, value);
  }
  std::string update_of(std::int64_t version, std::string_view value) const { return update_of(version, name, value); }
  std::string update_of(std::int64_t version, std::string_view field, std::string_view value) const {
    return fmt::format(
        R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},"version":{},"values":{{"{}":{{"type":"text","value":"{}"}}}}}}]}}}})",
        table, ann, version, field, value);
  }
  std::string reading() const {
    return fmt::format(R"({{"command":"read_records","args":{{"table":"{}","ids":[{}]}}}})", table, ann);
  }
  // Ann's record as the host's own window reads it.
  core::data::Row ann_at_host() {
    auto read = host_desk->run_window_command(page_command(reading()));
    EXPECT_TRUE(read && read->data_if<ResponseKind::records>()->rows.size() == 1);
    return read->data_if<ResponseKind::records>()->rows.at(0);
  }
  std::size_t changes_of_ann() {
    auto history = host_desk->run_window_command(
        page_command(fmt::format(R"({{"command":"record_history","args":{{"table":"{}","id":{}}}}})", table, ann)));
    EXPECT_TRUE(history);
    std::size_t changed = 0;
    for (const auto& entry : history->data_if<ResponseKind::history>()->entries)
      changed += entry.kind == core::data::ChangeKind::changed ? 1 : 0;
    return changed;
  }
  // The records named Cleo at the host, by id.
  std::vector<std::int64_t> cleos_at_host() {
    auto found = host_desk->run_window_command(page_command(
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","sort":[],"offset":0,"limit":50}}}})", table)));
    EXPECT_TRUE(found) << core::value::command_error_text(found.error());
    std::vector<std::int64_t> ids;
    if (!found) return ids;
    for (const auto& row : found->data_if<ResponseKind::rows>()->rows)
      if (row.values.at(0) == core::value::Value::text("Cleo")) ids.push_back(row.id);
    return ids;
  }
  bool journal_says_silent() const {
    return std::ranges::any_of(*desking.journal,
                               [](const std::string& line) { return line.find("went silent") != std::string::npos; });
  }
};

// The save is sent into the cut, which either loses it on the way or carries it out and loses its
// answer; once the network is back it is answered as stored, and stored once.
TEST_F(WindowAcrossACut, ASaveWaitingOnACutLinkIsStoredOnceOnANewLinkWhenTheNetworkIsBack) {
  struct Case {
    Cut cut;
    const char* what;
  };
  for (const Case c : {Case{Cut::both_ways, "the save lost on the way is sent again"},
                       Case{Cut::answers_only, "the save whose answer was lost is found by its version"}}) {
    SCOPED_TRACE(c.what);
    const core::data::Row before = ann_at_host();
    const std::size_t changes = changes_of_ann();
    const std::string typed = fmt::format("Ann {}", before.version);
    relay->cut(c.cut);
    Asked save(*desk, page_command(update_of(before.version, typed)));
    // Past the silence after which the desk dials again, into the same cut.
    EXPECT_FALSE(save.answer(std::chrono::seconds(3))) << "nothing answers across the cut";
    relay->mend();
    const auto mended = std::chrono::steady_clock::now();
    const auto answer = save.answer(std::chrono::seconds(60));
    ASSERT_TRUE(answer) << "the save is answered once the network is back";
    std::printf("[ measured ] %s: answered %.1f s after the network came back\n", c.what,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - mended).count());
    ASSERT_TRUE(*answer) << core::value::command_error_text(answer->error());
    EXPECT_EQ((*answer)->data_if<ResponseKind::committed>()->updated, 1u);
    const core::data::Row after = ann_at_host();
    EXPECT_EQ(after.version, before.version + 1) << "stored once, not again over itself";
    EXPECT_EQ(after.values.at(0), core::value::Value::text(typed));
    EXPECT_EQ(changes_of_ann(), changes + 1);
    EXPECT_TRUE(journal_says_silent());
    EXPECT_TRUE(desk->connection_status()) << "the window stays at the host";
    EXPECT_FALSE(desk->host_gone());
  }
  // The news link signed in again beside its own too: a change at the host reaches the desk's number.
  const std::uint64_t seen = desk->latest_notice_number().value_or(0);
  ASSERT_TRUE(host_desk->run_window_command(page_command(insert_of("Ben"))));
  EXPECT_TRUE(eventually([&] { return desk->latest_notice_number().value_or(0) > seen; }));
}

// The host's own person changes the record while the desk's save waits on the cut. A save the host
// stored before she did is answered as stored, her change kept over it; a save the cut lost on its
// way finds her change first and is told that the record changed since it was read.
TEST_F(WindowAcrossACut, ASaveTheHostStoredBeforeItsPersonChangedTheRecordIsAnsweredStored) {
  struct Case {
    Cut cut;
    bool stored;
    const char* what;
  };
  for (const Case c : {Case{Cut::answers_only, true, "the save reached the host before her change"},
                       Case{Cut::both_ways, false, "the save was lost on its way, her change came first"}}) {
    SCOPED_TRACE(c.what);
    const core::data::Row before = ann_at_host();
    const std::size_t changes = changes_of_ann();
    const std::string typed = fmt::format("Ann {}", before.version);
    relay->cut(c.cut);
    Asked save(*desk, page_command(update_of(before.version, typed)));
    if (c.stored) {
      ASSERT_TRUE(eventually([&] { return ann_at_host().version == before.version + 1; }));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const std::int64_t hers = ann_at_host().version;
    const std::string her_typing = fmt::format("Ann at the host {}", hers);
    ASSERT_TRUE(host_desk->run_window_command(page_command(update_of(hers, her_typing))));
    EXPECT_FALSE(save.answer(std::chrono::seconds(2))) << "nothing answers across the cut";
    relay->mend();
    const auto answer = save.answer(std::chrono::seconds(60));
    ASSERT_TRUE(answer);
    const core::data::Row after = ann_at_host();
    EXPECT_EQ(after.values.at(0), core::value::Value::text(her_typing)) << "her change is kept";
    EXPECT_EQ(after.version, hers + 1);
    if (c.stored) {
      ASSERT_TRUE(*answer) << core::value::command_error_text(answer->error());
      EXPECT_EQ((*answer)->data_if<ResponseKind::committed>()->updated, 1u);
      EXPECT_EQ(changes_of_ann(), changes + 2);
    } else {
      ASSERT_FALSE(*answer);
      EXPECT_TRUE(std::holds_alternative<core::value::command_error::Stale>(answer->error().kind))
          << core::value::command_error_text(answer->error());
      EXPECT_EQ(changes_of_ann(), changes + 1);
    }
    EXPECT_TRUE(desk->connection_status());
  }
}

// The save is lost on its way into the cut while the host's person changes another field of the
// record: once the network is back both are kept without a word, as on a day without a cut.
TEST_F(WindowAcrossACut, ASaveLostInACutKeepsAnotherPersonsChangeToAnotherFieldWithoutAConflict) {
  const core::data::Row before = ann_at_host();
  const std::string typed = fmt::format("Ann {}", before.version);
  relay->cut(Cut::both_ways);
  Asked save(*desk, page_command(update_of(before.version, typed)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(host_desk->run_window_command(page_command(update_of(before.version, phone, "555 0100"))));
  EXPECT_FALSE(save.answer(std::chrono::seconds(2)));
  relay->mend();
  const auto answer = save.answer(std::chrono::seconds(60));
  ASSERT_TRUE(answer);
  ASSERT_TRUE(*answer) << core::value::command_error_text(answer->error());
  EXPECT_EQ((*answer)->data_if<ResponseKind::committed>()->updated, 1u);
  const core::data::Row after = ann_at_host();
  EXPECT_EQ(after.version, before.version + 2) << "her change, then the save once";
  EXPECT_EQ(after.values.at(0), core::value::Value::text(typed));
  EXPECT_EQ(after.values.at(1), core::value::Value::text("555 0100"));
}

// An import whose one commit reached the host and whose answer was lost: the host stored every row.
// When the network is back while the desk waits, the host tells the new link how the commit ended
// and the import is answered with every row it added; when it stays cut, the desk never says that
// nothing was added, only that it cannot be told, and how to see. On a day without a cut the same
// import is answered with its count.
TEST_F(WindowAcrossACut, AnImportWhoseAnswerWasLostIsToldWhatWasAddedOrThatItCannotBeTold) {
  constexpr int rows = 3000;
  const auto file = desking.folder / "customers.csv";
  {
    std::ofstream out(file);
    out << "Name\n";
    for (int i = 0; i < rows; ++i) out << "imported " << i << "\n";
  }
  auto options = core::json::from_text<import::ReadOptions>(R"({"has_header":true})");
  auto plan = core::json::from_text<import::ImportPlan>(fmt::format(
      R"({{"table_name":"Customers","fields":[{{"display_name":"Name","field_type":{{"kind":"text"}},"target":"{}"}}],"into":"{}"}})",
      name, table));
  ASSERT_TRUE(options && plan);
  auto count_at_host = [&] {
    auto counted = host_desk->run_window_command(page_command(
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","sort":[],"offset":0,"limit":1}}}})", table)));
    EXPECT_TRUE(counted) << core::value::command_error_text(counted.error());
    return counted ? counted->data_if<ResponseKind::rows>()->total : 0;
  };
  auto before = count_at_host();
  auto ordinary = desk->run_import(file, *options, *plan);
  ASSERT_TRUE(ordinary) << import::import_error_text(ordinary.error());
  EXPECT_EQ(ordinary->rows_imported, static_cast<std::uint64_t>(rows));
  EXPECT_EQ(count_at_host(), before + rows);

  struct Case {
    bool mended;
    const char* what;
  };
  for (const Case c : {Case{true, "the network is back while the desk waits"}, Case{false, "the network stays cut"}}) {
    SCOPED_TRACE(c.what);
    before = count_at_host();
    relay->cut_answers_after(20000);
    std::optional<import::ImportResult<import::ImportOutcome>> cut;
    std::thread importing([&] { cut = desk->run_import(file, *options, *plan); });
    if (c.mended) {
      EXPECT_TRUE(eventually([&] { return count_at_host() == before + rows; })) << "the host stored every row";
      relay->mend();
    }
    importing.join();
    relay->mend();
    EXPECT_EQ(count_at_host(), before + rows) << "the host stored every row, once";
    ASSERT_TRUE(cut);
    if (c.mended) {
      ASSERT_TRUE(*cut) << import::import_error_text(cut->error());
      EXPECT_EQ((*cut)->rows_imported, static_cast<std::uint64_t>(rows)) << "told every row was added";
      continue;
    }
    ASSERT_FALSE(*cut);
    const auto* engine = std::get_if<import::EngineError>(&cut->error());
    ASSERT_NE(engine, nullptr) << import::import_error_text(cut->error());
    const auto* said = core::value::error_said(engine->error);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->key, "import.linkLostNotKnown") << import::import_error_text(cut->error());
    const std::string told = import::import_error_text(cut->error());
    EXPECT_EQ(told.find("nothing was added"), std::string::npos) << told;
    EXPECT_NE(told.find("cannot be told"), std::string::npos) << told;
  }
}

// A fill of every record whose answer was lost: the host filled them, so the desk says that whether
// the change was made cannot be told, and how to see, where it used to say only that the link was
// lost. A fill on a day without a cut is answered as always.
TEST_F(WindowAcrossACut, AFillWhoseAnswerWasLostSaysItCannotBeToldWhetherItWasMade) {
  auto fill = [&](std::string_view text) {
    auto counted = desk->run_window_command(page_command(
        fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","sort":[],"offset":0,"limit":1}}}})", table)));
    EXPECT_TRUE(counted);
    const std::uint64_t records = counted ? counted->data_if<ResponseKind::rows>()->total : 0;
    return page_command(fmt::format(
        R"({{"command":"fill_field","args":{{"table":"{}","find":null,"field":"{}","formula":"\"{}\"","expect":{}}}}})",
        table, name, text, records));
  };
  auto ordinary = desk->run_window_command(fill("filled on an ordinary day"));
  ASSERT_TRUE(ordinary) << core::value::command_error_text(ordinary.error());
  EXPECT_EQ(ann_at_host().values.at(0), core::value::Value::text("filled on an ordinary day"));

  const auto cut_fill = fill("filled across the cut");
  relay->cut(Cut::answers_only);
  auto lost = desk->run_window_command(cut_fill);
  relay->mend();
  ASSERT_FALSE(lost);
  const auto* said = core::value::error_said(lost.error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "net.changeNotKnown") << core::value::command_error_text(lost.error());
  EXPECT_EQ(ann_at_host().values.at(0), core::value::Value::text("filled across the cut")) << "the host filled it";
}

// A reading that went silent is asked again on the new link, and its answer is the host's.
TEST_F(WindowAcrossACut, AReadingThatWentSilentIsAskedAgainOnANewLink) {
  relay->cut(Cut::answers_only);
  Asked read(*desk, page_command(reading()));
  EXPECT_FALSE(read.answer(std::chrono::seconds(2)));
  relay->mend();
  const auto answer = read.answer(std::chrono::seconds(60));
  ASSERT_TRUE(answer && *answer);
  ASSERT_EQ((*answer)->data_if<ResponseKind::records>()->rows.size(), 1u);
  EXPECT_EQ((*answer)->data_if<ResponseKind::records>()->rows[0].values.at(0), core::value::Value::text("Ann"));
}

// A save that adds a record carries no version to find it by. It is never sent a second time: once
// the network is back, the host tells the new link how it ended, so the person hears at once that it
// was stored, and which record it is.
TEST_F(WindowAcrossACut, ASaveThatAddsARecordIsAnsweredAsStoredOnceTheNetworkIsBack) {
  relay->cut(Cut::answers_only);
  Asked save(*desk, page_command(insert_of("Cleo")));
  EXPECT_FALSE(save.answer(std::chrono::seconds(2)));
  ASSERT_TRUE(eventually([&] { return cleos_at_host().size() == 1; })) << "the host stored it";
  relay->mend();
  const auto mended = std::chrono::steady_clock::now();
  const auto answer = save.answer(std::chrono::seconds(60));
  ASSERT_TRUE(answer);
  std::printf("[ measured ] a stored record's lost answer: had %.1f s after the network came back\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - mended).count());
  ASSERT_TRUE(*answer) << core::value::command_error_text(answer->error());
  const auto cleos = cleos_at_host();
  ASSERT_EQ(cleos.size(), 1u) << "carried out once";
  EXPECT_EQ((*answer)->data_if<ResponseKind::committed>()->inserted, cleos) << "the record it is";
  EXPECT_TRUE(desk->connection_status());
  // The new link carries the next save as any other.
  ASSERT_TRUE(desk->run_window_command(page_command(insert_of("Dora"))));
}

// A host of the release before keeps no account of requests: the save that adds a record waits on
// its link as it always did (here until the shortened wait runs out), and nothing is dialled for it.
class WindowAcrossACutToAnEarlierHost : public WindowAcrossACut {
 protected:
  WindowAcrossACutToAnEarlierHost() { host_plays = core::compat::versions::v1_7_6; }
};

TEST_F(WindowAcrossACutToAnEarlierHost, ASaveThatAddsARecordWaitsOnItsLinkAsBefore) {
  const int dialled = relay->connections();
  relay->cut(Cut::answers_only);
  Asked save(*desk, page_command(insert_of("Cleo")));
  EXPECT_FALSE(save.answer(std::chrono::seconds(2)));
  relay->mend();
  const auto answer = save.answer(std::chrono::seconds(60));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer) << "its answer never came";
  EXPECT_EQ(relay->connections(), dialled) << "nothing was dialled for it";
  EXPECT_EQ(cleos_at_host().size(), 1u) << "carried out once";
}

// A reading the host takes long over (held at its slow step past several of the silences after
// which the desk dials again) is waited for: the new link is told that it still runs, so it is not
// asked again, and its answer comes on its own link. A host cut off is still found out as before.
TEST_F(WindowAcrossACut, AReadingOnASlowHostIsWaitedForAndOnACutOneIsToldLost) {
  const int dialled = relay->connections();
  slow->hold(core::protocol::kinds::read_records);
  Asked read(*desk, page_command(reading()));
  ASSERT_TRUE(eventually([&] { return slow->seen() == 1; }));
  EXPECT_FALSE(read.answer(std::chrono::seconds(4))) << "the host is still reading";
  slow->let_go();
  const auto answer = read.answer(std::chrono::seconds(60));
  ASSERT_TRUE(answer && *answer) << (answer ? core::value::command_error_text(answer->error()) : "no answer");
  ASSERT_EQ((*answer)->data_if<ResponseKind::records>()->rows.size(), 1u);
  EXPECT_EQ(slow->seen(), 1) << "asked once, not again on a new link";
  EXPECT_GT(relay->connections(), dialled) << "a new link asked how it stood";
  EXPECT_FALSE(journal_says_silent()) << "the link it was sent on stays in use";
  EXPECT_TRUE(desk->connection_status());
  ASSERT_TRUE(desk->run_window_command(page_command(reading()))) << "the link carries on";

  // The same reading into a cut that is never mended: told that the connection was lost, after
  // the same wait as before.
  relay->cut(Cut::both_ways);
  const auto sent = std::chrono::steady_clock::now();
  Asked lost(*desk, page_command(reading()));
  const auto told = lost.answer(std::chrono::seconds(60));
  ASSERT_TRUE(told);
  std::printf("[ measured ] a reading into a cut: told lost after %.1f s (the wait is 8 s)\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
  ASSERT_FALSE(*told);
  const auto* said = core::value::error_said(told->error());
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->key, "net.connectionLost") << core::value::command_error_text(told->error());
}

// An ordinary day: requests and saves one after another dial nothing beside the two links.
TEST_F(WindowAcrossACut, AnOrdinaryDayDialsNothingTwice) {
  const int dialled = relay->connections();
  for (int i = 0; i < 5; ++i) {
    auto read = desk->run_window_command(page_command(reading()));
    ASSERT_TRUE(read);
    const std::int64_t version = read->data_if<ResponseKind::records>()->rows.at(0).version;
    ASSERT_TRUE(desk->run_window_command(page_command(update_of(version, fmt::format("Ann {}", i)))));
  }
  EXPECT_EQ(relay->connections(), dialled);
  EXPECT_FALSE(journal_says_silent());
}

}  // namespace desk_redial_test
}  // namespace velk::app

// Long runs that only read (list reports, crosstabs, queries, exports) read beside the engine's
// lock on a large table: other requests are answered while they run, a commit meanwhile is not
// seen at all, and each caller's record filter and hidden fields apply as under the lock.
#include "core/engine/run_aside.hpp"
#include "core/protocol/catalogue/query_commands.hpp"
#include "core/protocol/catalogue/record_commands.hpp"
#include "core/protocol/catalogue/report_commands.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <latch>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine/engine_testing.hpp"
#include "core/engine/engine_turn.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::engine {
namespace run_aside_test {

namespace t = velk::core::testing;
namespace K = kinds;

// Long enough for any machine: only a request that wrongly waits for the run meets it.
constexpr std::chrono::seconds hang_guard{60};

Total total(std::string field, Summary s) { return Total{std::move(field), s, std::nullopt, std::nullopt}; }

Report list_report() {
  Report r;
  r.name = "People";
  r.table = "t_people";
  r.every_record = true;
  r.layout = layout::List{
      {ReportColumn{std::nullopt, "name", std::nullopt, 2}, ReportColumn{std::nullopt, "salary", std::nullopt, 2}},
      std::nullopt,
      {total("salary", Summary::sum)}};
  return r;
}

Report crosstab_report() {
  layout::Crosstab x;
  x.down = "name";
  x.across = "code";
  x.cell = total("salary", Summary::sum);
  Report r;
  r.name = "Cross";
  r.table = "t_people";
  r.every_record = true;
  r.layout = std::move(x);
  return r;
}

struct LongRun {
  const char* what;
  Command command;
};

std::vector<LongRun> runs() {
  return {
      {"a list report", Command::make<K::run_report>({list_report(), {}, std::nullopt})},
      {"a crosstab", Command::make<K::run_report>({crosstab_report(), {}, std::nullopt})},
      {"a query", Command::make<K::run_query>({Query{"t_people", {"name"}, {total("salary", Summary::sum)}}})},
      {"a text export", Command::make<K::export_csv_text>({"t_people", std::nullopt, {}, std::nullopt})},
  };
}

// The answer as the wire carries it, or the refusal's key.
std::string as_text(const Answer& a) {
  if (!a) return "refused: " + t::said_key(a);
  std::string out;
  if (!write_response(*a, out)) return "(unwritable)";
  return out;
}

// Holds the next run aside, with the lock let go, until let go.
struct HeldRun {
  std::latch arrived{1};
  std::latch go{1};
  std::atomic<bool> taken{false};
  std::atomic<int> runs{0};

  std::function<void()> hook() {
    return [this] {
      ++runs;
      if (taken.exchange(true)) return;
      arrived.count_down();
      go.wait();
    };
  }
};

struct RunsAside : t::EngineFixture {
  HeldRun* held = nullptr;

  // From `from` records on a run goes aside; a held run waits for `held`.
  void limits(std::uint64_t from, HeldRun* hold = nullptr) {
    MemoLimits limits;
    limits.run_aside_from = from;
    if (hold != nullptr) limits.run_pause = hold->hook();
    engine->read_memo = ReadMemo(limits);
  }
  void under_lock() { limits(std::numeric_limits<std::uint64_t>::max()); }

  Answer commit(std::vector<RowEdit> edits) {
    return run(t::full_caller, Command::make<K::commit_edit>({"t_people", std::move(edits)}));
  }
};

// Every caller's answer aside is the answer under the lock, refusals included: the reader does not
// see the hidden salary, the clerk not the filtered-out Bob.
TEST_F(RunsAside, EachCallerGetsWhatTheLockGives) {
  const Caller* callers[] = {&t::full_caller, &t::admin_caller, &t::reader_caller, &t::clerk_caller};
  for (const LongRun& r : runs()) {
    for (const Caller* who : callers) {
      SCOPED_TRACE(std::string(r.what) + " by " + who->name);
      under_lock();
      const std::string locked = as_text(run(*who, r.command));
      HeldRun counted;
      counted.taken = true;  // counts the runs aside without holding any
      limits(0, &counted);
      EXPECT_EQ(as_text(run(*who, r.command)), locked);
      // A refusal at the gates or sights comes before any run.
      if (!locked.starts_with("refused")) {
        EXPECT_EQ(counted.runs.load(), 1);
      }
    }
  }
  // What the grants keep out stays out.
  limits(0);
  const std::string clerk_list = as_text(run(t::clerk_caller, runs()[0].command));
  EXPECT_NE(clerk_list.find("Ann"), std::string::npos);
  EXPECT_EQ(clerk_list.find("Bob"), std::string::npos);
  const std::string reader_text = as_text(run(t::reader_caller, runs()[3].command));
  EXPECT_NE(reader_text.find("Ann"), std::string::npos);
  EXPECT_EQ(reader_text.find("Salary"), std::string::npos);
}

// A run held aside lets a commit and a reading through the lock go first; the run then answers at
// the state it began at, without any of the commit, and the next run sees all of it.
TEST_F(RunsAside, OthersAreAnsweredWhileARunReadsAndItsStateStaysOne) {
  for (const LongRun& r : runs()) {
    SCOPED_TRACE(r.what);
    SetUp();
    under_lock();
    const std::string before = as_text(run(t::full_caller, r.command));
    HeldRun held;
    limits(0, &held);
    auto running = std::async(std::launch::async, [&] { return as_text(run(t::full_caller, r.command)); });
    held.arrived.wait();
    auto committing = std::async(std::launch::async, [&] {
      return commit({row_edit::Insert{{{"name", Value::text("Zed")}, {"salary", Value::integer(70)}}},
                     row_edit::Update{1, 0, {{"salary", Value::integer(11)}}}});
    });
    const bool answered = committing.wait_for(hang_guard) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the commit waited for the run";
    held.go.count_down();
    if (answered) {
      const Answer done = committing.get();
      EXPECT_TRUE(done) << command_error_text(done.error());
    }
    EXPECT_EQ(running.get(), before);
    const std::string after = as_text(run(t::full_caller, r.command));
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Zed"), std::string::npos);
  }
}

// A table under the limit runs under the lock, as ever; a run nested in a turn that must not be
// interleaved (an import's) has no snapshot of its own and stays under the lock too.
TEST_F(RunsAside, SmallTablesAndTurnsRunUnderTheLock) {
  HeldRun counted;
  counted.taken = true;
  limits(3, &counted);
  for (const LongRun& r : runs()) EXPECT_TRUE(run(t::full_caller, r.command)) << r.what;
  EXPECT_EQ(counted.runs.load(), 0);
  ASSERT_TRUE(commit({row_edit::Insert{{{"name", Value::text("Cy")}}}}));
  for (const LongRun& r : runs()) EXPECT_TRUE(run(t::full_caller, r.command)) << r.what;
  EXPECT_EQ(counted.runs.load(), 4);
  {
    EngineTurn turn(*engine);
    for (const LongRun& r : runs()) EXPECT_TRUE(turn.run(t::full_caller, r.command)) << r.what;
  }
  EXPECT_EQ(counted.runs.load(), 4);
  // Outside the turn, runs go aside again.
  EXPECT_TRUE(run(t::full_caller, runs()[0].command));
  EXPECT_EQ(counted.runs.load(), 5);
}

// The file export writes what the text export answers, aside as under the lock, and still refuses
// to write over the database itself.
TEST_F(RunsAside, TheFileExportReadsAsideToo) {
  const auto file = folder / "out.csv";
  auto to_file = [&](const std::filesystem::path& path) {
    return run(t::full_caller,
               Command::make<K::export_csv>({"t_people", std::nullopt, {}, path.string(), std::nullopt}));
  };
  HeldRun counted;
  counted.taken = true;
  limits(0, &counted);
  const Answer done = to_file(file);
  ASSERT_TRUE(done) << command_error_text(done.error());
  EXPECT_EQ(counted.runs.load(), 1);
  EXPECT_EQ(t::data_of<ResponseKind::exported>(*done).records, 2u);
  const Answer text = run(t::full_caller, runs()[3].command);
  ASSERT_TRUE(text);
  std::ifstream in(file, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), t::data_of<ResponseKind::csv_text>(*text).text);
  EXPECT_FALSE(to_file(engine->database.path));
}

// On a file that has lived: every saved report (each layout), the saved query and the text export
// of each kind of table answer aside as under the lock, to this computer's window and to the
// clerk whose grant filters the orders and hides one of their fields.
struct LivedRunsAside : LivedInFixture {
  void limits(std::uint64_t from, HeldRun* hold) {
    MemoLimits limits;
    limits.run_aside_from = from;
    limits.run_pause = hold->hook();
    engine->read_memo = ReadMemo(limits);
  }
};

TEST_F(LivedRunsAside, EveryDesignAnswersAsUnderTheLock) {
  const auto dora = engine->database.connection.first_int64("SELECT id FROM _sys_users WHERE login = 'dora'");
  ASSERT_TRUE(dora && *dora);
  const Caller clerk{"Dora Desk", **dora, false, false};
  std::vector<LongRun> all;
  const Answer reports = run(t::full_caller, Command::make<K::list_reports>());
  ASSERT_TRUE(reports);
  for (const SavedReport& saved : t::data_of<ResponseKind::reports>(*reports)) {
    all.push_back({"a saved report", Command::make<K::run_report>({saved.report, {}, std::nullopt})});
  }
  ASSERT_EQ(all.size(), 6u);
  const Answer queries = run(t::full_caller, Command::make<K::list_queries>());
  ASSERT_TRUE(queries);
  for (const SavedQuery& saved : t::data_of<ResponseKind::queries>(*queries)) {
    all.push_back({"a saved query", Command::make<K::run_query>({saved.query})});
  }
  for (const std::string& table : {lived.orders, lived.stock, lived.mail}) {
    all.push_back({"a text export", Command::make<K::export_csv_text>({table, std::nullopt, {}, std::nullopt})});
  }
  for (const Caller* who : {&t::full_caller, &clerk}) {
    for (const LongRun& r : all) {
      SCOPED_TRACE(std::string(r.what) + " by " + who->name + ": " + std::string(r.command.name()));
      HeldRun counted;
      counted.taken = true;
      limits(std::numeric_limits<std::uint64_t>::max(), &counted);
      const std::string locked = as_text(run(*who, r.command));
      EXPECT_EQ(counted.runs.load(), 0);
      limits(0, &counted);
      EXPECT_EQ(as_text(run(*who, r.command)), locked);
      EXPECT_EQ(counted.runs.load(), locked.starts_with("refused") ? 0 : 1);
    }
  }
}

}  // namespace run_aside_test
}  // namespace velk::core::engine

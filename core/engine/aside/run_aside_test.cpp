// Long runs that only read (list reports, crosstabs, queries, exports) read beside the engine's
// lock on a large table: other requests are answered while they run, a commit meanwhile is not
// seen at all, and each caller's record filter and hidden fields apply as under the lock.
#include "core/engine/aside/run_aside.hpp"
#include "core/protocol/catalogue/query_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/compat/desk_version.hpp"
#include "core/engine/desk_request.hpp"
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
  const Caller clerk = lived_clerk(*engine);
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

Report chart_report() {
  Report r;
  r.name = "Pay";
  r.table = "t_people";
  r.every_record = true;
  r.layout = layout::Chart{ChartKind::bar, "name", total("salary", Summary::sum)};
  return r;
}

// A save that held the lock when a long reading came lets go of it without doing the reading for
// it: the reading waits for the lock on its own thread and reads beside it, so the save is
// answered at once, and so is a save of the other person's while the reading is still held at its
// latch. The reading then answers what the lock gives at the state it began at, the first save in
// it and the second not. The save comes from this computer's window and from a desk alike.
struct SaveBesideAReading : LivedInFixture {
  AdasDesk ada;
  std::atomic<bool> pausing{false};
  std::latch* in_save = nullptr;

  void SetUp() override {
    LivedInFixture::SetUp();
    ada = adas_desk(*engine);
    // The save holds the lock here, its work done, until a request waits in line behind it.
    engine->hooks.after_handler = [this](const Command& c) {
      if (c.kind() != K::commit_edit || !pausing.exchange(false)) return;
      in_save->count_down();
      while (engine->mutex().waiting() == 0) std::this_thread::yield();
    };
  }
  void limits(std::uint64_t from, HeldRun* hold = nullptr) {
    MemoLimits limits;
    limits.run_aside_from = from;
    if (hold != nullptr) limits.run_pause = hold->hook();
    engine->read_memo = ReadMemo(limits);
  }
  Answer save(bool from_desk, std::vector<RowEdit> edits) {
    const Command c = Command::make<K::commit_edit>({"t_people", std::move(edits)});
    if (!from_desk) return run(t::full_caller, c);
    const DeskAtWork at_work{t::admin_caller, ada.device, ada.account_made, own_desk_version()};
    return handle_desk_request(*engine, at_work, c, "", [](std::string_view) {}).answer;
  }
  Answer add(bool from_desk, const char* name) {
    return save(from_desk, {row_edit::Insert{{{"name", Value::text(name)}, {"salary", Value::integer(70)}}}});
  }

  // What a reading answered beside two saves, and the record the second one added.
  struct ReadBeside {
    std::string read;
    std::optional<std::int64_t> second;
  };

  // The save of `first` holds the lock when `reading` comes, which then waits at `held`'s latch; the
  // save of `second` comes from the other side meanwhile. Each save must be answered while the
  // reading is still held, and the reading is let go only after both.
  ReadBeside read_beside_saves(bool from_desk, const char* first, const char* second, HeldRun& held,
                               const std::function<std::string()>& reading) {
    std::latch saving_now{1};
    in_save = &saving_now;
    pausing = true;
    auto saving = std::async(std::launch::async, [&] { return add(from_desk, first); });
    saving_now.wait();
    auto read = std::async(std::launch::async, reading);
    const bool answered = saving.wait_for(hang_guard) == std::future_status::ready;
    EXPECT_TRUE(answered) << "the save waited for the reading that came behind it";
    held.arrived.wait();
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    auto other = std::async(std::launch::async, [&] { return add(!from_desk, second); });
    const bool other_answered = other.wait_for(hang_guard) == std::future_status::ready;
    EXPECT_TRUE(other_answered) << "a save during the reading waited for it";
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    held.go.count_down();
    ReadBeside out;
    if (answered) {
      const Answer done = saving.get();
      EXPECT_TRUE(done) << command_error_text(done.error());
    }
    if (other_answered) {
      const Answer done = other.get();
      EXPECT_TRUE(done) << command_error_text(done.error());
      if (done) out.second = t::data_of<ResponseKind::committed>(*done).inserted.at(0);
    }
    out.read = read.get();
    EXPECT_FALSE(out.read.starts_with("refused")) << out.read;
    return out;
  }
};

TEST_F(SaveBesideAReading, TheSaveIsAnsweredWhileTheReadingRuns) {
  const auto file = folder / "beside.csv";
  std::vector<LongRun> readings = runs();
  readings.push_back({"a chart", Command::make<K::run_report>({chart_report(), {}, std::nullopt})});
  readings.push_back(
      {"a file export", Command::make<K::export_csv>({"t_people", std::nullopt, {}, file.string(), std::nullopt})});
  // What the reading read: its answer, and for the file export the file it wrote.
  auto read_back = [&](const Command& c, const Answer& a) {
    if (c.kind() != K::export_csv || !a) return as_text(a);
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    return as_text(a) + written.str();
  };
  for (const LongRun& r : readings) {
    for (const bool from_desk : {false, true}) {
      SCOPED_TRACE(std::string(r.what) + (from_desk ? ", the save from a desk" : ", the save from the window"));
      SetUp();
      HeldRun held;
      limits(0, &held);
      const auto [read, yan] = read_beside_saves(from_desk, "Zed", "Yan", held, [&] {
        const Answer a = run(t::full_caller, r.command);
        return read_back(r.command, a);
      });
      EXPECT_NE(read.find("Zed"), std::string::npos) << read;
      EXPECT_EQ(read.find("Yan"), std::string::npos) << read;
      // Without Yan again, the lock answers just what the reading did.
      ASSERT_TRUE(yan);
      ASSERT_TRUE(save(false, {row_edit::Delete{*yan, 0}}));
      limits(std::numeric_limits<std::uint64_t>::max());
      EXPECT_EQ(read_back(r.command, run(t::full_caller, r.command)), read);
    }
  }
}

// Found ids and a record's place in a sort whose whole order is not kept read that order beside the
// lock too, held here at its latch: the save that held the lock when it came is answered, and so is
// the other person's save meanwhile. Both saves put a name before Bob's, so each moves his place;
// the answer holds the first and not the second, and equals the lock's once the second is undone.
TEST_F(SaveBesideAReading, FoundIdsAndAPlaceInAnOrderNotKeptAreReadBesideTheLock) {
  const std::vector<SortKey> by_name{{"name", false}};
  const std::pair<const char*, Command> readings[] = {
      {"found ids", Command::make<K::found_ids>({"t_people", std::nullopt, by_name})},
      {"a place", Command::make<K::locate_record>({"t_people", 2, std::nullopt, by_name, std::nullopt})},
  };
  for (const auto& [what, command] : readings) {
    for (const bool from_desk : {false, true}) {
      SCOPED_TRACE(std::string(what) + (from_desk ? ", the save from a desk" : ", the save from the window"));
      SetUp();
      HeldRun held;
      // Every table counts as large, so neither reading goes to a lane: both wait for the lock.
      MemoLimits large;
      large.run_aside_from = 0;
      large.count_aside_from = 0;
      large.run_pause = held.hook();
      engine->read_memo = ReadMemo(large);
      engine->read_lanes.keep_at_most(0);
      const auto [read, abe] =
          read_beside_saves(from_desk, "Aby", "Abe", held, [&] { return as_text(run(t::full_caller, command)); });
      limits(std::numeric_limits<std::uint64_t>::max());
      EXPECT_NE(as_text(run(t::full_caller, command)), read) << "the reading saw the second save";
      ASSERT_TRUE(abe);
      ASSERT_TRUE(save(false, {row_edit::Delete{*abe, 0}}));
      EXPECT_EQ(as_text(run(t::full_caller, command)), read);
    }
  }
}

}  // namespace run_aside_test
}  // namespace velk::core::engine

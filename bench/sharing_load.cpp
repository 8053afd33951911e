// sharing_load: a sharing host in its own process and many paired desks, each with a request and a
// news connection, reading pages, adding their own records and raising one shared count under
// lock_record and commit_edit; then the same work by as many threads calling the engine in this
// process on a copy of the same file. Before them SQLite alone makes the same one-record commits
// back to back on a third copy, the floor the host's write rate is read against. At the end of
// each run nothing may be lost: the shared count equals the raises that succeeded, every record
// added is there, and no desk has dropped.
//
//   sharing_load [--desks N] [--seconds S] [--only host|in_process|floor[,...]] [--velk_small]
//
// It prints p50 and p99 of the requests (and of each command) and their throughput for the runs,
// the writes a second of each against the floor's (and, in a run of 40 s or more, those of its
// first and last 20 s), and the ratios, and exits 1 when anything was
// lost or a desk dropped (the times are reported, never judged here).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/data/reading/read_args.hpp"
#include "core/data/writing/row_edit.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/open_database.hpp"
#include "core/engine/engine.hpp"
#include "core/people/accounts.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/value/errors/command_error.hpp"
#include "bench/commit_floor.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/host/host.hpp"
#include "net/tls/identity.hpp"
#include "net/wire/link_words.hpp"
#include "net/wire/socket.hpp"

namespace sharing_load {

using namespace velk;
using Clock = std::chrono::steady_clock;

constexpr const char* load_table = "t_items";
constexpr std::int64_t shared_id = 1;
constexpr const char* load_password = "correct horse battery";

constexpr const char* load_setup =
    "CREATE TABLE t_items (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT, qty INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_items', 'Items');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_items', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_items', 'qty', 'Qty', 'integer', '{\"kind\":\"integer\"}', 2);"
    "INSERT INTO t_items (\"_id\", name, qty) VALUES (1, 'shared', 0);";

[[noreturn]] void give_up(std::string_view what) {
  std::fprintf(stderr, "sharing_load: %.*s\n", static_cast<int>(what.size()), what.data());
  std::exit(2);
}

struct LoadOptions {
  int desks = 50;
  int seconds = 180;
  bool through_host = true;  // --only picks some of the runs (one alone, to profile it)
  bool in_process = true;
  bool floor = true;
};

LoadOptions read_load_options(int argc, char** argv) {
  LoadOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--velk_small") {
      o = LoadOptions{3, 2};
    } else if ((arg == "--desks" || arg == "--seconds") && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n <= 0) give_up("--desks and --seconds take a whole number above 0");
      (arg == "--desks" ? o.desks : o.seconds) = n;
    } else if (arg == "--only" && i + 1 < argc) {
      o.through_host = o.in_process = o.floor = false;
      for (std::string_view runs = argv[++i]; !runs.empty();) {
        const std::size_t comma = runs.find(',');
        const std::string_view run = runs.substr(0, comma);
        runs = comma == std::string_view::npos ? std::string_view{} : runs.substr(comma + 1);
        if (run == "host") {
          o.through_host = true;
        } else if (run == "in_process") {
          o.in_process = true;
        } else if (run == "floor") {
          o.floor = true;
        } else {
          give_up("--only takes host, in_process or floor, or several with commas");
        }
      }
    } else {
      give_up("usage: sharing_load [--desks N] [--seconds S] [--only host|in_process|floor[,...]] [--velk_small]");
    }
  }
  return o;
}

std::string desk_login(int d) { return fmt::format("desk{}", d + 1); }

// The database both runs start from: the table, its shared record and one account per desk, whose
// ids it answers.
std::vector<std::int64_t> make_load_database(const std::filesystem::path& path, int desks) {
  auto db = core::db::create_database_file(path, "Office");
  if (!db || !db->connection.exec(load_setup)) give_up("the database could not be made");
  std::vector<std::int64_t> ids;
  for (int d = 0; d < desks; ++d) {
    auto id = core::people::add_user(db->connection, desk_login(d), fmt::format("Desk {}", d + 1),
                                     core::people::PasswordText(load_password), "Administrator");
    if (!id) give_up("an account could not be made");
    ids.push_back(*id);
  }
  return ids;
}

// What one desk (or thread) did.
struct DeskTally {
  std::vector<std::uint32_t> micros;                          // every request's round trip
  std::map<std::string, std::vector<std::uint32_t>> by_kind;  // the same by command
  std::uint64_t inserted = 0;
  std::uint64_t raised = 0;
  std::uint64_t busy = 0;    // the shared record was locked by another
  std::uint64_t failed = 0;  // an answer that should not have come
  bool dropped = false;
  std::string first_failure;
};

using SendCommand = std::function<core::engine::Answer(const core::protocol::Command&)>;

core::protocol::Command page_command(std::uint64_t offset, std::uint32_t limit) {
  core::data::QueryRowsArgs args;
  args.table = load_table;
  args.offset = offset;
  args.limit = limit;
  return core::protocol::Command::make<core::protocol::kinds::query_rows>(std::move(args));
}

// The writes that succeeded so far, across every desk, which the run samples as it goes.
using WriteCount = std::atomic<std::uint64_t>;

// The work of one desk until `until`: a page, one record of its own, another page, one raise of the shared count.
void run_desk_work(int d, const SendCommand& send, Clock::time_point until, DeskTally& tally, WriteCount& writes) {
  std::mt19937_64 random(static_cast<std::uint64_t>(d) * 7919 + 1);
  std::uint64_t rows_seen = 1;
  auto timed = [&](const core::protocol::Command& command) {
    const auto start = Clock::now();
    core::engine::Answer answer = send(command);
    tally.micros.push_back(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
    tally.by_kind[std::string(command.name())].push_back(tally.micros.back());
    return answer;
  };
  auto failure = [&](std::string what) {
    ++tally.failed;
    if (tally.first_failure.empty()) tally.first_failure = std::move(what);
  };
  auto read_page = [&] {
    const std::uint64_t offset = rows_seen > 50 ? random() % (rows_seen - 50) : 0;
    auto answer = timed(page_command(offset, 50));
    const auto* page = answer ? answer->data_if<core::protocol::ResponseKind::rows>() : nullptr;
    if (!page) return failure(answer ? "a page answered no rows" : core::value::command_error_text(answer.error()));
    rows_seen = page->total;
  };
  std::uint64_t own = 0;
  for (std::uint64_t step = 0; Clock::now() < until; ++step) {
    if (step % 4 == 0 || step % 4 == 2) {
      read_page();
    } else if (step % 4 == 1) {
      std::vector<core::data::RowEdit> edits{core::data::row_edit::Insert{
          {{"name", core::value::Value::text(fmt::format("desk {} record {}", d + 1, ++own))},
           {"qty", core::value::Value::integer(0)}}}};
      auto answer =
          timed(core::protocol::Command::make<core::protocol::kinds::commit_edit>({load_table, std::move(edits)}));
      const auto* done = answer ? answer->data_if<core::protocol::ResponseKind::committed>() : nullptr;
      if (done && done->inserted.size() == 1) {
        ++tally.inserted;
        writes.fetch_add(1, std::memory_order_relaxed);
      } else {
        failure(answer ? "an insert answered no id" : core::value::command_error_text(answer.error()));
      }
    } else {
      auto locked = timed(core::protocol::Command::make<core::protocol::kinds::lock_record>({load_table, shared_id}));
      const auto* lock = locked ? locked->data_if<core::protocol::ResponseKind::lock>() : nullptr;
      if (!lock) {
        failure(locked ? "a lock answered no lock" : core::value::command_error_text(locked.error()));
        continue;
      }
      if (!lock->yours) {
        ++tally.busy;
        continue;
      }
      auto first = timed(page_command(0, 1));
      const auto* page = first ? first->data_if<core::protocol::ResponseKind::rows>() : nullptr;
      const auto qty = page ? std::find(page->columns.begin(), page->columns.end(), "qty")
                            : std::vector<std::string>::const_iterator{};
      if (!page || page->rows.empty() || page->rows[0].id != shared_id || qty == page->columns.end()) {
        failure(first ? "the shared record was not first" : core::value::command_error_text(first.error()));
      } else {
        const core::data::Row& row = page->rows[0];
        const core::value::Value& value = row.values[static_cast<std::size_t>(qty - page->columns.begin())];
        const std::int64_t now = value.kind() == core::value::ValueKind::integer ? value.as_integer() : 0;
        std::vector<core::data::RowEdit> edits{
            core::data::row_edit::Update{shared_id, row.version, {{"qty", core::value::Value::integer(now + 1)}}}};
        auto committed =
            timed(core::protocol::Command::make<core::protocol::kinds::commit_edit>({load_table, std::move(edits)}));
        const auto* done = committed ? committed->data_if<core::protocol::ResponseKind::committed>() : nullptr;
        if (done && done->updated == 1) {
          ++tally.raised;
          writes.fetch_add(1, std::memory_order_relaxed);
        } else {
          failure(committed ? "a raise changed nothing" : core::value::command_error_text(committed.error()));
        }
      }
      if (auto freed =
              timed(core::protocol::Command::make<core::protocol::kinds::unlock_record>({load_table, shared_id}));
          !freed)
        failure(core::value::command_error_text(freed.error()));
    }
  }
}

struct RunFigures {
  std::string name;
  double p50_ms = 0;
  double p99_ms = 0;
  double per_second = 0;
  double writes_per_second = 0;  // the commits that succeeded
  // The same in the first and in the last 20 s of a longer run: a rate that falls as the table
  // grows shows here.
  double first_writes_per_second = 0;
  double last_writes_per_second = 0;
  std::uint64_t requests = 0;
  bool sound = true;
};

// The writes counted at each whole second of a run, read once it ends.
class WriteSamples {
 public:
  WriteSamples(const WriteCount& writes, Clock::time_point started, Clock::time_point until)
      : sampler_([this, &writes, started, until] {
          for (auto at = started + std::chrono::seconds(1); at <= until; at += std::chrono::seconds(1)) {
            std::this_thread::sleep_until(at);
            counts_.push_back(writes.load(std::memory_order_relaxed));
          }
        }) {}
  WriteSamples(const WriteSamples&) = delete;
  WriteSamples& operator=(const WriteSamples&) = delete;
  // The writes a second in the first and in the last `span` seconds; 0 for a run too short.
  std::pair<double, double> first_and_last(std::size_t span) {
    if (sampler_.joinable()) sampler_.join();
    if (counts_.size() < 2 * span) return {0, 0};
    const double first = static_cast<double>(counts_[span - 1]) / static_cast<double>(span);
    const double last =
        static_cast<double>(counts_.back() - counts_[counts_.size() - 1 - span]) / static_cast<double>(span);
    return {first, last};
  }
  ~WriteSamples() {
    if (sampler_.joinable()) sampler_.join();
  }

 private:
  std::vector<std::uint64_t> counts_;
  std::thread sampler_;
};

// The span at each end of a run whose rates are set beside each other.
constexpr std::size_t rate_span_seconds = 20;

void note_ends(RunFigures& figures, WriteSamples& samples) {
  const auto [first, last] = samples.first_and_last(rate_span_seconds);
  figures.first_writes_per_second = first;
  figures.last_writes_per_second = last;
  if (first > 0) {
    std::printf("  commits/s in the first %zu s %.0f, in the last %zu s %.0f (%.3fx)\n", rate_span_seconds, first,
                rate_span_seconds, last, last / first);
  }
}

// Adds the desks' tallies up and checks the file against them.
RunFigures judge_run(std::string name, const std::vector<DeskTally>& tallies, double seconds, const SendCommand& read) {
  RunFigures out{std::move(name)};
  std::vector<std::uint32_t> all;
  std::uint64_t inserted = 0, raised = 0, busy = 0, failed = 0, dropped = 0;
  for (const auto& t : tallies) {
    all.insert(all.end(), t.micros.begin(), t.micros.end());
    inserted += t.inserted;
    raised += t.raised;
    busy += t.busy;
    failed += t.failed;
    dropped += t.dropped ? 1 : 0;
    if (!t.first_failure.empty()) std::fprintf(stderr, "  %s: %s\n", out.name.c_str(), t.first_failure.c_str());
  }
  std::map<std::string, std::vector<std::uint32_t>> kinds;
  for (const auto& t : tallies)
    for (const auto& [k, v] : t.by_kind) kinds[k].insert(kinds[k].end(), v.begin(), v.end());
  for (auto& [k, v] : kinds) {
    std::sort(v.begin(), v.end());
    std::printf("  %s: %zu, p50 %.3f ms, p99 %.3f ms\n", k.c_str(), v.size(), v[v.size() / 2] / 1000.0,
                v[std::min(v.size() - 1, v.size() * 99 / 100)] / 1000.0);
  }
  std::sort(all.begin(), all.end());
  out.requests = all.size();
  if (!all.empty()) {
    out.p50_ms = all[all.size() / 2] / 1000.0;
    out.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)] / 1000.0;
  }
  out.per_second = static_cast<double>(all.size()) / seconds;
  out.writes_per_second = static_cast<double>(inserted + raised) / seconds;

  auto answer = read(page_command(0, 1));
  const auto* page = answer ? answer->data_if<core::protocol::ResponseKind::rows>() : nullptr;
  std::int64_t shared = -1;
  if (page && !page->rows.empty()) {
    const auto qty = std::find(page->columns.begin(), page->columns.end(), "qty");
    if (qty != page->columns.end()) {
      const core::value::Value& v = page->rows[0].values[static_cast<std::size_t>(qty - page->columns.begin())];
      if (v.kind() == core::value::ValueKind::integer) shared = v.as_integer();
    }
  }
  const std::uint64_t records = page ? page->total : 0;
  const bool no_lost_update = shared == static_cast<std::int64_t>(raised);
  const bool every_insert = records == inserted + 1;
  out.sound = no_lost_update && every_insert && dropped == 0 && failed == 0;
  std::printf(
      "%s: %zu desks, %llu requests; %llu records added (%llu in the table besides the shared one), %llu raises "
      "(shared count %lld), %llu times the record was busy, %llu failures, %llu desks dropped%s\n",
      out.name.c_str(), tallies.size(), static_cast<unsigned long long>(out.requests),
      static_cast<unsigned long long>(inserted), static_cast<unsigned long long>(records ? records - 1 : 0),
      static_cast<unsigned long long>(raised), static_cast<long long>(shared), static_cast<unsigned long long>(busy),
      static_cast<unsigned long long>(failed), static_cast<unsigned long long>(dropped),
      out.sound ? "" : "  <- NOT SOUND");
  std::printf("  p50 %.3f ms, p99 %.3f ms, %.0f requests/s, %.0f commits/s\n", out.p50_ms, out.p99_ms, out.per_second,
              out.writes_per_second);
  return out;
}

// The host process: sends its port, then shares the file until its parent closes the pipe, and
// opens a pairing code for every byte the parent sends.
[[noreturn]] void serve_load_host(const std::filesystem::path& path, int asks, int answers) {
  auto db = core::db::check_database_file(path);
  if (!db) give_up("the host could not open the database");
  std::shared_ptr<core::engine::Engine> engine = core::engine::new_engine(std::move(*db));
  auto identity = net::load_or_create_identity(path);
  auto tls = identity ? net::server_tls_config(*identity) : std::unexpected(identity.error());
  if (!tls) give_up("the host has no identity");
  auto state = std::make_shared<net::HostState>(*identity, "load-host", path, engine, *tls, net::HostSettings{});
  auto listener = net::listen_on(*net::parse_socket_address("127.0.0.1:0"));
  if (!listener) give_up("the host could not listen");
  auto started = net::start_listener(std::move(*listener), state);
  if (!started) give_up("the host did not start");
  const std::string port = fmt::format("{}\n", started->address().port());
  if (::write(answers, port.data(), port.size()) != static_cast<ssize_t>(port.size())) ::_exit(1);
  for (char ask = 0; ::read(asks, &ask, 1) == 1;) {
    auto code = net::new_pairing_code(*state);
    const std::string line = code ? *code + "\n" : "\n";
    if (::write(answers, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
  }
  ::_exit(0);
}

// One line of the kernel's status of the host's process, in MB (VmRSS: all it holds resident;
// RssAnon: its own memory; RssFile: the database's and libraries' pages it maps); 0 if unreadable.
double resident_mb(pid_t process, std::string_view key = "VmRSS:") {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::atof(line.c_str() + key.size()) / 1024.0;
  }
  return 0;
}

std::string read_line_from(int fd) {
  std::string out;
  for (char c = 0; ::read(fd, &c, 1) == 1 && c != '\n';) out += c;
  return out;
}

// Why a desk could not pair or sign in, in the words a person reads, with the layer's own detail.
std::string set_up_failure(const net::NetError& error) {
  const net::LinkWords words = net::link_words(error, "the host");
  const std::string detail = error.text();
  return words.text == detail ? detail : fmt::format("{} ({})", words.text, detail);
}

RunFigures run_through_host(const std::filesystem::path& path, const LoadOptions& o) {
  int to_host[2], from_host[2];
  if (::pipe(to_host) != 0 || ::pipe(from_host) != 0) give_up("no pipe");
  const pid_t child = ::fork();
  if (child < 0) give_up("no fork");
  if (child == 0) {
    ::close(to_host[1]);
    ::close(from_host[0]);
    serve_load_host(path, to_host[0], from_host[1]);
  }
  ::close(to_host[0]);
  ::close(from_host[1]);
  std::mutex pipe_lock;
  std::mutex pairing_lock;
  auto ask = [&] {
    std::scoped_lock hold(pipe_lock);
    const char c = 'c';
    if (::write(to_host[1], &c, 1) != 1) give_up("the host went away");
    return read_line_from(from_host[0]);
  };
  const std::string port = read_line_from(from_host[0]);
  if (port.empty()) give_up("the host gave no port");
  const std::vector<net::SocketAddress> host{*net::parse_socket_address("127.0.0.1:" + port)};
  const double idle_mb = resident_mb(child);
  const double idle_anon_mb = resident_mb(child, "RssAnon:");
  const double idle_file_mb = resident_mb(child, "RssFile:");
  double signed_in_mb = 0;

  std::vector<DeskTally> tallies(static_cast<std::size_t>(o.desks));
  std::vector<std::optional<net::HostLink>> links(tallies.size());
  std::atomic<bool> set_up_failed{false};
  Clock::time_point until;
  Clock::time_point started;
  // The clock starts once every desk has paired and signed in twice.
  auto start_clock = [&]() noexcept {
    signed_in_mb = resident_mb(child);
    started = Clock::now();
    until = started + std::chrono::seconds(o.seconds);
  };
  std::barrier ready(o.desks + 1, start_clock);
  std::barrier finished(o.desks + 1);
  WriteCount writes{0};
  std::counting_semaphore<> signing(8);
  std::vector<std::thread> desks;
  for (int d = 0; d < o.desks; ++d) {
    desks.emplace_back([&, d] {
      DeskTally& tally = tallies[static_cast<std::size_t>(d)];
      // One code at a time: a new code replaces the one open before.
      auto pairing = [&] {
        std::scoped_lock one(pairing_lock);
        return net::pair_with_code(host, ask(), fmt::format("load-desk-{}", d + 1), std::nullopt);
      }();
      std::optional<net::HostLink> requests;
      std::optional<net::ClientWatcher> news;
      auto pushed = std::make_shared<std::atomic<std::uint64_t>>(0);
      if (pairing) {
        // A few desks sign in at once: a thousand at once would keep the host hashing passwords
        // for longer than a desk waits for its answer, and the set-up is not what is timed.
        signing.acquire();
        auto signed_in = net::sign_in(host, *pairing, desk_login(d), core::people::PasswordText(load_password));
        auto watching = net::sign_in(host, *pairing, desk_login(d), core::people::PasswordText(load_password));
        signing.release();
        if (signed_in && watching) {
          requests.emplace(std::move(*signed_in));
          news.emplace(std::move(*watching), pushed);
        } else {
          tally.first_failure = set_up_failure(signed_in ? watching.error() : signed_in.error());
        }
      } else {
        tally.first_failure = set_up_failure(pairing.error());
      }
      if (!requests) set_up_failed = true;
      ready.arrive_and_wait();
      if (requests && !set_up_failed) {
        run_desk_work(
            d, [&](const core::protocol::Command& c) { return requests->send_command(c); }, until, tally, writes);
        tally.dropped = requests->broken() || !news->running() || pushed->load() == 0;
      }
      links[static_cast<std::size_t>(d)] = std::move(requests);
      finished.arrive_and_wait();  // every desk's news connection stays up until all are done
    });
  }
  ready.arrive_and_wait();
  WriteSamples samples(writes, started, until);
  finished.arrive_and_wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  for (auto& t : desks) t.join();
  if (set_up_failed) {
    // The first desk that failed, with its own reason, and how many failed.
    const auto out = [](const std::optional<net::HostLink>& link) { return !link; };
    const auto failed = std::ranges::count_if(links, out);
    const auto first = std::ranges::find_if(links, out) - links.begin();
    give_up(fmt::format("{} of {} desks could not pair or sign in; desk {}: {}", failed, tallies.size(), first + 1,
                        tallies[static_cast<std::size_t>(first)].first_failure));
  }
  auto figures = judge_run("through the sharing host", tallies, seconds,
                           [&](const core::protocol::Command& c) { return links[0]->send_command(c); });
  note_ends(figures, samples);
  const double loaded_mb = resident_mb(child);
  links.clear();
  // The host lets go of a connection once it sees it closed.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  std::printf(
      "  host memory: %.1f MB idle, %.1f MB with every desk signed in, %.1f MB at the end, %.1f MB after "
      "they left (%.1f MB its own, %.1f MB of files mapped; idle %.1f and %.1f)\n",
      idle_mb, signed_in_mb, loaded_mb, resident_mb(child), resident_mb(child, "RssAnon:"),
      resident_mb(child, "RssFile:"), idle_anon_mb, idle_file_mb);
  ::close(to_host[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return figures;
}

RunFigures run_in_process(const std::filesystem::path& path, const LoadOptions& o,
                          const std::vector<std::int64_t>& ids) {
  auto db = core::db::check_database_file(path);
  if (!db) give_up("the copy could not be opened");
  std::shared_ptr<core::engine::Engine> engine = core::engine::new_engine(std::move(*db));
  std::vector<DeskTally> tallies(static_cast<std::size_t>(o.desks));
  const auto started = Clock::now();
  const auto until = started + std::chrono::seconds(o.seconds);
  WriteCount writes{0};
  WriteSamples samples(writes, started, until);
  std::vector<std::thread> threads;
  for (int d = 0; d < o.desks; ++d) {
    threads.emplace_back([&, d] {
      const core::access::Caller caller{fmt::format("Desk {}", d + 1), ids[static_cast<std::size_t>(d)], true, false};
      run_desk_work(
          d, [&](const core::protocol::Command& c) { return core::engine::handle_request(*engine, caller, c); }, until,
          tallies[static_cast<std::size_t>(d)], writes);
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const core::access::Caller first{"Desk 1", ids.front(), true, false};
  auto figures = judge_run("in process", tallies, seconds, [&](const core::protocol::Command& c) {
    return core::engine::handle_request(*engine, first, c);
  });
  note_ends(figures, samples);
  return figures;
}

int run(int argc, char** argv) {
  const LoadOptions o = read_load_options(argc, argv);
  net::ignore_broken_pipes();
  const auto folder = std::filesystem::temp_directory_path() / fmt::format("velk-sharing-load-{}", ::getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto shared = folder / "Office.vlk";
  const auto local = folder / "Local.vlk";
  const auto alone = folder / "Floor.vlk";
  const auto ids = make_load_database(shared, o.desks);
  std::filesystem::copy_file(shared, local);
  std::filesystem::copy_file(shared, alone);
  std::printf("%d desks for %d s each run\n", o.desks, o.seconds);
  // SQLite's rate is steady within seconds; a long floor would only grow its copy.
  const sharing_floor::FloorFigures floor_run =
      o.floor ? sharing_floor::sqlite_commit_floor(alone, std::chrono::seconds(std::min(o.seconds, 30)))
              : sharing_floor::FloorFigures{};
  if (o.floor) {
    std::printf("SQLite alone: %llu one-record commits, %.0f commits/s%s\n",
                static_cast<unsigned long long>(floor_run.commits), floor_run.per_second,
                floor_run.sound ? "" : "  <- NOT SOUND");
  }
  const RunFigures remote = o.through_host ? run_through_host(shared, o) : RunFigures{};
  const RunFigures here = o.in_process ? run_in_process(local, o, ids) : RunFigures{};
  std::filesystem::remove_all(folder);
  if (o.floor && floor_run.per_second > 0) {
    if (o.through_host)
      std::printf("writes through the host %.0f/s against SQLite alone %.0f/s (%.3fx)\n", remote.writes_per_second,
                  floor_run.per_second, remote.writes_per_second / floor_run.per_second);
    if (o.in_process)
      std::printf("writes in process %.0f/s against SQLite alone %.0f/s (%.3fx)\n", here.writes_per_second,
                  floor_run.per_second, here.writes_per_second / floor_run.per_second);
  }
  if (!o.through_host || !o.in_process) return remote.sound && here.sound && floor_run.sound ? 0 : 1;
  const double p99_ratio = here.p99_ms > 0 ? remote.p99_ms / here.p99_ms : 0;
  const double rate_ratio = here.per_second > 0 ? remote.per_second / here.per_second : 0;
  std::printf("p99 %.3f ms against %.3f ms in process (%.2fx; targets under 100 ms and within 2x)\n", remote.p99_ms,
              here.p99_ms, p99_ratio);
  std::printf("throughput %.0f against %.0f requests/s in process (%.2fx; target at least 0.5x)\n", remote.per_second,
              here.per_second, rate_ratio);
  return remote.sound && here.sound && floor_run.sound ? 0 : 1;
}

}  // namespace sharing_load

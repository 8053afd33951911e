// The background reading of a whole order: its connection is opened, put in a read transaction
// and moved to the snapshot of the starting connection (or shown to read that state when SQLite
// gives no snapshot) before the thread begins, so no commit in between can slip into the order; the starting request's
// memo keeps the job only while the file stays as that snapshot shows it. A page that waits for
// the order outside the engine's lock reads its records in that same transaction afterwards.
#include "core/data/order_job.hpp"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/data/whole_order.hpp"
#include "core/db/connection_setup.hpp"

namespace velk::core::data {
namespace {

// How much lower than the engine's own threads the reading aside runs.
constexpr int aside_niceness = 10;

// Frees a snapshot handle however the start ends.
struct HeldSnapshot {
  sqlite3_snapshot* snapshot = nullptr;
  HeldSnapshot() = default;
  HeldSnapshot(const HeldSnapshot&) = delete;
  HeldSnapshot& operator=(const HeldSnapshot&) = delete;
  ~HeldSnapshot() {
    if (snapshot != nullptr) sqlite3_snapshot_free(snapshot);
  }
};

int stop_asked(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Whether `aside`, in a read transaction begun while the starting request's reading is open, reads
// the state that reading reads, when the request could take no snapshot. SQLite refuses one only
// while its log holds no frame (or the file keeps no log at all), so the request reads the database
// file alone, holding the log's reader lock 0. While that lock is held no checkpoint may copy frames
// into the file, so the file itself cannot change under the request, and a log once written cannot
// be restarted or cut back to nothing (that waits for every frame to be copied). So when `aside`
// too can take no snapshot, its log still holds no frame, no commit came in between, and it reads
// the same unchanged file. When it can take one, a commit wrote frames since the request's reading
// began, and the two states cannot be shown equal: the reading aside does not start. Without a log
// (a rollback journal) the request's shared lock keeps every writer from committing at all.
velk::Expected<void, CoreError> same_state_without_snapshot(const Connection& aside) {
  if (auto looked = aside.exec("SELECT 1 FROM sqlite_schema LIMIT 1"); !looked) {
    return std::unexpected(CoreError(looked.error()));
  }
  HeldSnapshot seen;
  const int rc = sqlite3_snapshot_get(aside.handle(), "main", &seen.snapshot);
  if (rc == SQLITE_OK) return std::unexpected(CoreError::invalid("the file changed since the reading began"));
  if (rc != SQLITE_ERROR) return std::unexpected(CoreError(aside.error_of(rc)));
  return {};
}

}  // namespace

velk::Expected<std::shared_ptr<OrderJob>, CoreError> OrderJob::start(const Connection& db, OrderReading reading) {
  if (!db.in_transaction()) return std::unexpected(CoreError::invalid("an order is read aside only within a reading"));
  const char* file = sqlite3_db_filename(db.handle(), "main");
  if (file == nullptr || *file == '\0') return std::unexpected(CoreError::invalid("the database has no file"));
  // SQLite takes no snapshot while its write-ahead log holds no frames, as on a file checkpointed
  // and not written since it was opened: the reading then starts without one and is shown to be at
  // the same state below.
  if (sqlite3_txn_state(db.handle(), "main") == SQLITE_TXN_WRITE) {
    return std::unexpected(CoreError::invalid("an order is read aside only outside a write"));
  }
  HeldSnapshot held;
  if (const int rc = sqlite3_snapshot_get(db.handle(), "main", &held.snapshot); rc != SQLITE_OK && rc != SQLITE_ERROR) {
    return std::unexpected(CoreError(db.error_of(rc)));
  }
  if (reading.before_opening) reading.before_opening();
  auto opened = Connection::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return std::unexpected(CoreError(opened.error()));
  if (auto ready = set_up_connection(*opened); !ready) return std::unexpected(std::move(ready.error()));
  // A first reading outside any transaction opens the write-ahead log, which the snapshot lives in.
  if (auto looked = opened->exec("SELECT 1 FROM sqlite_schema LIMIT 1"); !looked) {
    return std::unexpected(CoreError(looked.error()));
  }
  if (auto begun = opened->exec("BEGIN"); !begun) return std::unexpected(CoreError(begun.error()));
  if (held.snapshot != nullptr) {
    if (const int rc = sqlite3_snapshot_open(opened->handle(), "main", held.snapshot); rc != SQLITE_OK) {
      return std::unexpected(CoreError(opened->error_of(rc)));
    }
  } else if (auto same = same_state_without_snapshot(*opened); !same) {
    return std::unexpected(std::move(same.error()));
  }
  std::shared_ptr<OrderJob> job(new OrderJob(std::move(*opened)));
  sqlite3_progress_handler(job->connection_.handle(), 1000, stop_asked, &job->stop_);
  job->thread_ =
      std::thread([job = job.get(), reading = std::move(reading)]() mutable { job->run(std::move(reading)); });
  return job;
}

void OrderJob::run(OrderReading reading) {
  // The reading aside is never what anyone waits for first: on a busy computer the requests the
  // engine answers meanwhile, and the rest of the computer, go before it. Linux keeps the niceness per thread;
  // where it cannot be set the reading simply runs as it is.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), aside_niceness);
  if (reading.before_reading) reading.before_reading();
  auto order = read_found_order(connection_, reading.source_name, reading.records, std::move(reading.terms),
                                reading.text_columns, &stop_);
  velk::Expected<std::shared_ptr<const FoundOrder>, CoreError> shared =
      std::unexpected(CoreError::invalid("the order was not read"));
  if (order) {
    order->ids.shrink_to_fit();
    shared = std::make_shared<const FoundOrder>(std::move(*order));
  } else {
    shared = std::unexpected(std::move(order.error()));
  }
  std::lock_guard held(lock_);
  // No one waits to read at this state: it is let go now rather than held open for nothing, which
  // would keep the log from being copied back into the file past it.
  if (!awaited_) {
    (void)connection_.exec("ROLLBACK");
    state_open_ = false;
  }
  result_ = std::move(shared);
  finished_.notify_all();
}

OrderJob::~OrderJob() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

bool OrderJob::ready() {
  std::lock_guard held(lock_);
  return result_.has_value();
}

bool OrderJob::await() {
  std::lock_guard held(lock_);
  if (!state_open_) return false;
  awaited_ = true;
  return true;
}

void OrderJob::let_go() {
  std::lock_guard held(lock_);
  if (!awaited_) stop_.store(true);
}

velk::Expected<std::shared_ptr<const FoundOrder>, CoreError> OrderJob::order() {
  std::unique_lock held(lock_);
  finished_.wait(held, [&] { return result_.has_value(); });
  return *result_;
}

velk::Expected<void, CoreError> OrderJob::at_its_state(
    const std::function<velk::Expected<void, CoreError>(const Connection&)>& read) {
  {
    std::unique_lock held(lock_);
    finished_.wait(held, [&] { return result_.has_value(); });
    if (!state_open_) return std::unexpected(CoreError::invalid("the state the order was read from was let go"));
  }
  std::lock_guard one_reader(reading_);
  return read(connection_);
}

}  // namespace velk::core::data

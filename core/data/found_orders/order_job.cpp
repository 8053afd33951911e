// The background reading of a whole order: its connection reads the starting connection's state
// (open_at_state) before the thread begins, so no commit in between can slip into the order; the
// starting request's memo keeps the job only while the file stays as that state shows it. A page that waits for
// the order outside the engine's lock reads its records in that same transaction afterwards.
#include "core/data/found_orders/order_job.hpp"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "core/data/found_orders/reader_at_state.hpp"
#include "core/data/found_orders/whole_order.hpp"
#include "core/expected.hpp"

namespace velk::core::data {
namespace {

// How much lower than the engine's own threads the reading aside runs.
constexpr int aside_niceness = 10;

int stop_asked(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

}  // namespace

velk::Expected<std::shared_ptr<OrderJob>, CoreError> OrderJob::start(const Connection& db, OrderReading reading) {
  auto opened = open_at_state(db, reading.before_opening);
  if (!opened) return std::unexpected(std::move(opened.error()));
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
  velk::ignore(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), aside_niceness),
               "a niceness refused leaves the order read at the thread's own priority");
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
    velk::ignore(connection_.exec("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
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

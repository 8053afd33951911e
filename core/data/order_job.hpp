// A found set's whole order read on a thread of its own, on a connection of its own opened on the
// very state of the file the starting request reads, so the order is the one that request's
// readings would give.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/data/read_memo.hpp"
#include "core/db/connection.hpp"
#include "core/expected.hpp"
#include "core/value/core_error.hpp"

namespace velk::core::data {

class OrderJob {
 public:
  // Starts reading on `db`'s present read state: a database file in write-ahead logging, read
  // outside any write. An error when the state cannot be shared with another connection.
  static velk::Expected<std::shared_ptr<OrderJob>, CoreError> start(const Connection& db, OrderReading reading);

  OrderJob(const OrderJob&) = delete;
  OrderJob& operator=(const OrderJob&) = delete;
  // Stops the reading and waits for its thread.
  ~OrderJob();

  // Whether the reading ended, so take() gives its outcome at once.
  bool ready();

  // Waits for the order; an error when its reading failed or was stopped. Once only.
  velk::Expected<FoundOrder, CoreError> take();

 private:
  explicit OrderJob(Connection connection) : connection_(std::move(connection)) {}
  void run(OrderReading reading);

  Connection connection_;  // used by the job's thread alone once it runs
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable finished_;
  std::optional<velk::Expected<FoundOrder, CoreError>> result_;  // under lock_
  std::thread thread_;
};

}  // namespace velk::core::data

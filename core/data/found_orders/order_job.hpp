// A found set's whole order read on a thread of its own, on a connection of its own opened on the
// very state of the file the starting request reads, so the order is the one that request's
// readings would give. A page that waits for it may read its own records on that connection too,
// at that same state, once the order is read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/data/reading/read_memo.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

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

  // Whether the reading ended, so order() gives its outcome at once.
  bool ready();

  // Someone will wait for this reading and then read at its state (under the lock of whoever
  // keeps the job): the reading goes on even when its keeper lets go of it, and its state stays
  // open once the order is read. False when the reading ended already without anyone waiting, its
  // state let go: the order is there to take at once instead.
  bool await();

  // The keeper lets go of the reading, as the file moved on: it stops unless someone waits for it.
  void let_go();

  // Waits for the order, the same one for every caller; an error when its reading failed or was
  // stopped.
  velk::Expected<std::shared_ptr<const FoundOrder>, CoreError> order();

  // Once the order is read and when await() held it: runs `read` on the job's connection, still in
  // the state the order was read from; one at a time. An error when that state was not kept.
  velk::Expected<void, CoreError> at_its_state(
      const std::function<velk::Expected<void, CoreError>(const Connection&)>& read);

 private:
  explicit OrderJob(Connection connection) : connection_(std::move(connection)) {}
  void run(OrderReading reading);

  Connection connection_;  // the job's thread alone uses it while it runs, then readers in turn
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable finished_;
  std::optional<velk::Expected<std::shared_ptr<const FoundOrder>, CoreError>> result_;  // under lock_
  bool awaited_ = false;    // under lock_: someone waits to read at the job's state
  bool state_open_ = true;  // under lock_: the read transaction at that state is still open
  std::mutex reading_;      // one reader at a time on the connection once the order is read
  std::thread thread_;
};

}  // namespace velk::core::data

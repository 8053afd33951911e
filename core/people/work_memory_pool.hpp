// A few buffers for the hashing's working memory, kept between sign-ins by whoever checks them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velk::core::people {

// Each verification needs its 19 MiB of working memory. Mapped afresh for every check it costs
// thousands of page faults, more than a quarter of the hashing itself; kept in a pool, a check
// that follows another writes over memory already there. The pool holds at most `buffers` of
// `bytes` each, and gives back the ones nobody has used for a while, so a host whose desks signed
// in at nine does not keep them all day.
class WorkMemoryPool {
 public:
  using Time = std::chrono::steady_clock::time_point;

  WorkMemoryPool(std::size_t buffers, std::size_t bytes);
  ~WorkMemoryPool();
  WorkMemoryPool(const WorkMemoryPool&) = delete;
  WorkMemoryPool& operator=(const WorkMemoryPool&) = delete;

  // One buffer for one hashing, given back when the lease ends. An empty lease when every buffer
  // is out or none can be mapped: that hashing maps its own memory, as without a pool.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    std::uint8_t* data() const { return data_; }
    std::size_t bytes() const { return bytes_; }
    explicit operator bool() const { return data_ != nullptr; }

   private:
    friend class WorkMemoryPool;
    Lease(WorkMemoryPool* pool, std::uint8_t* data, std::size_t bytes, Time at)
        : pool_(pool), data_(data), bytes_(bytes), lent_at_(at) {}
    WorkMemoryPool* pool_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
    Time lent_at_{};
  };

  Lease lend(Time now);
  // As lend, but while every buffer is out it waits for one to come back, so that no more than
  // `buffers` hashings run at once through it: a crowd signing in together neither maps memory
  // beyond the pool's nor crowds the cores. A pool of no buffers waits for nothing.
  Lease lend_in_turn(Time now);
  // Unmaps the buffers back in the pool and unused since `before`; answers how many went.
  std::size_t give_back_unused_since(Time before);
  // Unmaps every buffer back in the pool, as when the last desk has gone.
  std::size_t give_back_all();

  std::size_t bytes_each() const { return bytes_; }
  // The buffers mapped now, lent or waiting.
  std::size_t mapped() const;

 private:
  struct Kept {
    std::uint8_t* data = nullptr;
    Time last_used;
  };
  void take_back(std::uint8_t* data, Time now);

  const std::size_t most_;
  const std::size_t bytes_;
  mutable std::mutex lock_;
  std::condition_variable returned_;
  std::vector<Kept> waiting_;
  std::size_t lent_ = 0;
};

}  // namespace velk::core::people

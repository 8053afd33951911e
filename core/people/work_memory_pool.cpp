// The hashing's working memory, kept between sign-ins.
#include "core/people/work_memory_pool.hpp"

#include <sys/mman.h>

#include <utility>

#include "core/expected.hpp"

namespace velk::core::people {
namespace {

std::uint8_t* map_buffer(std::size_t bytes) {
  // Mapped, not from malloc: a block of this size left in a thread's arena would stay resident
  // after the pool gave it back.
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
}

void unmap_buffer(std::uint8_t* data, std::size_t bytes) {
  velk::ignore(::munmap(data, bytes), "the memory is given back with the process if it cannot be now");
}

}  // namespace

WorkMemoryPool::WorkMemoryPool(std::size_t buffers, std::size_t bytes) : most_(buffers), bytes_(bytes) {}

WorkMemoryPool::~WorkMemoryPool() {
  // Every lease ends before its pool: the pool's owner outlives the checks it lends to.
  for (const Kept& k : waiting_) unmap_buffer(k.data, bytes_);
}

WorkMemoryPool::Lease::Lease(Lease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      lent_at_(other.lent_at_) {}

WorkMemoryPool::Lease::~Lease() {
  if (pool_ != nullptr && data_ != nullptr) pool_->take_back(data_, lent_at_);
}

WorkMemoryPool::Lease WorkMemoryPool::lend(Time now) {
  std::unique_lock hold(lock_);
  if (!waiting_.empty()) {
    std::uint8_t* data = waiting_.back().data;
    waiting_.pop_back();
    ++lent_;
    return Lease(this, data, bytes_, now);
  }
  if (most_ == 0 || lent_ >= most_) return {};
  ++lent_;
  // The mapping is made without the lock: another sign-in need not wait for its page tables.
  hold.unlock();
  if (std::uint8_t* data = map_buffer(bytes_)) return Lease(this, data, bytes_, now);
  hold.lock();
  --lent_;
  hold.unlock();
  returned_.notify_one();
  return {};
}

WorkMemoryPool::Lease WorkMemoryPool::lend_in_turn(Time now) {
  if (most_ == 0) return {};
  for (;;) {
    if (Lease lease = lend(now)) return lease;
    std::unique_lock hold(lock_);
    // Nothing out to wait for and nothing waiting: the memory could not be mapped, and the
    // hashing maps its own as without a pool.
    if (waiting_.empty() && lent_ < most_) return {};
    // Every buffer is out; another asker may still take the one that comes back first.
    returned_.wait(hold, [&] { return !waiting_.empty() || lent_ < most_; });
  }
}

void WorkMemoryPool::take_back(std::uint8_t* data, Time now) {
  {
    std::scoped_lock hold(lock_);
    --lent_;
    waiting_.push_back({data, now});
  }
  returned_.notify_one();
}

std::size_t WorkMemoryPool::give_back_unused_since(Time before) {
  std::vector<std::uint8_t*> going;
  {
    std::scoped_lock hold(lock_);
    std::erase_if(waiting_, [&](const Kept& k) {
      if (k.last_used >= before) return false;
      going.push_back(k.data);
      return true;
    });
  }
  for (std::uint8_t* data : going) unmap_buffer(data, bytes_);
  return going.size();
}

std::size_t WorkMemoryPool::give_back_all() { return give_back_unused_since(Time::max()); }

std::size_t WorkMemoryPool::mapped() const {
  std::scoped_lock hold(lock_);
  return waiting_.size() + lent_;
}

}  // namespace velk::core::people

// Fuzz target for the reader of stored password strings: a crafted database file may hold any
// text there, and it must either be refused or name costs within the caps, and its salt and hash
// be read within bounds; hashing in a lent buffer answers what hashing in memory of its own does.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/people/password_hash.hpp"
#include "core/people/work_memory_pool.hpp"

namespace core = velk::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto costs = core::people::read_phc_costs(text);
  if (!costs) return 0;
  if (costs->memory_kib > core::people::max_memory_kib || costs->passes > core::people::max_passes ||
      costs->lanes > core::people::max_lanes || costs->passes == 0 || costs->lanes == 0) {
    std::abort();
  }
  // The salt and hash are read only past the costs; with costs this small the check is cheap, so
  // their reading meets every kind of text here.
  if (costs->memory_kib <= 64 && costs->passes <= 2) {
    const core::people::PasswordText password("x");
    const bool alone = core::people::password_matches(text, password);
    // A buffer smaller than some strings' costs, so both roads of the lent memory are met.
    core::people::WorkMemoryPool pool(1, 32 * 1024);
    const auto lease = pool.lend(core::people::WorkMemoryPool::Time{});
    if (core::people::password_matches(text, password, lease) != alone) std::abort();
  }
  return 0;
}

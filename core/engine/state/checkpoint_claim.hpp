// A changing command that succeeded asks for a passive checkpoint of the write-ahead log. The entry
// that took the engine's lock claims it before letting the lock go (the change's number, or 0 when
// none was asked for or it ran there and then), and runs it after, so that the disk syncs of the
// checkpoint hold up no other request and the answer still goes out after them.
#pragma once

#include <cstdint>

#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

std::uint64_t claim_checkpoint(Engine& engine);
void run_checkpoint(Engine& engine, std::uint64_t change);

}  // namespace velk::core::engine

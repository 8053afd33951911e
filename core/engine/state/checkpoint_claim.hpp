// A changing command that succeeded asks for a passive checkpoint of the write-ahead log. The entry
// that took the engine's lock claims it before letting the lock go (the change's number, or 0 when
// none was asked for or it ran there and then), and hands it to the checkpoint's turn after, whose
// own thread runs it, so that its disk syncs hold up neither another request nor this one's answer.
#pragma once

#include <cstdint>

#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

std::uint64_t claim_checkpoint(Engine& engine);
void run_checkpoint(Engine& engine, std::uint64_t change);

}  // namespace velk::core::engine

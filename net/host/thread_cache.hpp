// The allocator's cache of freed blocks on the calling thread, handed back to its shared arenas.
#pragma once

// Defined where the program allocates with jemalloc (cmake/allocator_settings.c); elsewhere, as in
// a sanitizer build, left undefined, and the call does nothing.
extern "C" void velk_let_go_of_thread_cache() __attribute__((weak));

namespace velk::net {

// A desk's thread fills its cache with what the handshake and sign-in freed, and an idle desk
// allocates nothing more that would ever let it go: with hundreds of desks signed in and quiet,
// those caches held a sixth of the host. A desk at work fills its cache again at once.
inline void let_go_of_thread_cache() {
  if (velk_let_go_of_thread_cache != nullptr) velk_let_go_of_thread_cache();
}

}  // namespace velk::net

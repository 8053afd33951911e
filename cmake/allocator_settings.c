#include <jemalloc/jemalloc.h>

/* The settings jemalloc reads as it starts, in the programs cmake/allocator.cmake names. A host
   has two threads for each desk, and each thread's cache of freed blocks, at its default size,
   held about 0.4 MB: smaller ones keep most of what the allocator gave (cmake/allocator.cmake).
   Four arenas, not four for each core: threads share them, so the blocks freed into each one are
   used again by the others instead of each arena holding pages of its own half empty. With 200
   desks signed in the host held 5 MB less so, at the same speed on four cores. */
const char* malloc_conf = "tcache_max:1024,lg_tcache_nslots_mul:-2,narenas:4";

/* Hands the calling thread's cache of freed blocks back to the arenas (net/host/thread_cache.hpp). */
void velk_let_go_of_thread_cache(void) {
  if (mallctl("thread.tcache.flush", NULL, NULL, NULL, 0) != 0) return; /* no cache on this thread */
}

/* The settings jemalloc reads as it starts, in the programs cmake/allocator.cmake names. A host
   has two threads for each desk, and each thread's cache of freed blocks, at its default size,
   held about 0.4 MB: smaller ones keep most of what the allocator gave (cmake/allocator.cmake). */
const char* malloc_conf = "tcache_max:1024,lg_tcache_nslots_mul:-2";

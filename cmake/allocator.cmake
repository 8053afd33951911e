# The allocator of the programs that serve desks. A host answers each desk on a thread of its own,
# and every answer is built of many small allocations: glibc's allocator took about a sixth of a busy
# host's time, much of it in its arenas' locks and in consolidating freed chunks. jemalloc keeps a
# cache per thread: at 200 desks the host wrote 1.28 times as many records a second with it as with
# glibc's (mimalloc, tried beside it: 1.14 times). Its caches are kept smaller than by default, in
# four arenas, and a desk's thread hands its cache back once the desk has signed in
# (allocator_settings.c, net/host/thread_cache.hpp): 0.96 times the speed, and 91 MB held with 200
# desks signed in instead of 172 MB (glibc's: 89 MB).
# A sanitizer build keeps its own allocator, which is how AddressSanitizer finds what it finds.
if(NOT VELK_SANITIZE)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELK_JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()

function(velk_kept_allocator target)
  if(NOT VELK_SANITIZE)
    target_link_libraries(${target} PRIVATE PkgConfig::VELK_JEMALLOC)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/allocator_settings.c")
  endif()
endfunction()

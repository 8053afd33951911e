# SQLite is compiled into the project from the amalgamation that tools/setup-sqlite prepares,
# because the system's results depend on behaviour of SQLite 3.46 that Debian 12's library lacks.
set(VELK_SQLITE_DIR "/var/cache/velkora-sqlite/amalgamation" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
if(NOT EXISTS "${VELK_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "No SQLite amalgamation in ${VELK_SQLITE_DIR}: run tools/setup first")
endif()

add_library(velk_sqlite STATIC "${VELK_SQLITE_DIR}/sqlite3.c")
set_source_files_properties("${VELK_SQLITE_DIR}/sqlite3.c" PROPERTIES LANGUAGE C COMPILE_OPTIONS "-w")
target_include_directories(velk_sqlite SYSTEM PUBLIC "${VELK_SQLITE_DIR}")
target_compile_definitions(velk_sqlite PRIVATE
  SQLITE_ENABLE_FTS5 SQLITE_ENABLE_RTREE SQLITE_ENABLE_COLUMN_METADATA SQLITE_ENABLE_MATH_FUNCTIONS SQLITE_ENABLE_SNAPSHOT SQLITE_THREADSAFE=1
  SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED SQLITE_DEFAULT_FOREIGN_KEYS=0
  HAVE_USLEEP=1 HAVE_FDATASYNC=1 HAVE_LOCALTIME_R=1 HAVE_GMTIME_R=1)
# The amalgamation is one translation unit; at -O0 it is slow at run time, at -O3 slow to compile.
target_compile_options(velk_sqlite PRIVATE -O2)
# SQLite is built without the sanitizers: it is not our code, and instrumenting its one large file
# was the slowest single compile of the sanitizer build. The sanitizer runtime still watches its
# calls to malloc, free, memcpy and the like (those are intercepted, not instrumented), so our own
# buffers handed to SQLite stay checked. (Its object-size check also misjudged the B-tree's
# balancing, an in-bounds read of a conditionally chosen array.)
if(VELK_SANITIZE)
  target_compile_options(velk_sqlite PRIVATE -fno-sanitize=all)
endif()
target_link_libraries(velk_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

// The panic hook: what a fault nothing caught leaves in the journal before the process ends.
#include "shell/panic_hook.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace velk::shell {
namespace panic_hook_test {

TEST(PanicLine, NamesTheExceptionAndItsMessage) {
  EXPECT_EQ(panic_line(std::make_exception_ptr(std::runtime_error("disk gone"))),
            "panic: uncaught std::runtime_error:\ndisk gone");
  EXPECT_EQ(panic_line(std::make_exception_ptr(42)), "panic: uncaught int");
  EXPECT_EQ(panic_line(nullptr), "panic: terminate called without an active exception");
}

// The child writes its journal line to the error output, where the death test reads it.
void note_to_stderr(std::string_view line) { std::fprintf(stderr, "journal<%.*s>\n", int(line.size()), line.data()); }

TEST(PanicHookDeathTest, AFaultOnAnyThreadIsJournalledBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PanicHook hook(note_to_stderr);
        std::thread([] { throw std::logic_error("news thread broke"); }).join();
      },
      "journal<panic: uncaught std::logic_error:\nnews thread broke>");
}

TEST(PanicHook, PutsThePreviousHandlerBack) {
  const std::terminate_handler before = std::get_terminate();
  {
    PanicHook hook(note_to_stderr);
    EXPECT_NE(std::get_terminate(), before);
  }
  EXPECT_EQ(std::get_terminate(), before);
}

}  // namespace panic_hook_test
}  // namespace velk::shell

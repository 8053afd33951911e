// A child's answer comes back whole, and every way a child can go wrong ends as a failure the
// parent survives: a signal, an unfinished answer, a hang with or without its pipe, an endless
// answer, a file written, memory taken without end.
#include "import/source/isolated_run.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velk::import {
namespace isolated_run_test {

// The sanitizers' reports of a child's crash, which is meant here, kept out of the test's output.
void quiet() {
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, 2);
}

TEST(IsolatedRun, AnswersWhatTheChildWroteWhole) {
  std::string big(300'000, 'x');
  big[123'456] = 'y';
  auto answer = run_isolated([&](int fd) { return write_all(fd, "a") && write_all(fd, big); }, {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "a" + big);

  auto nothing = run_isolated([](int) { return true; }, {});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, "");
}

TEST(IsolatedRun, AChildThatGoesWrongFails) {
  struct Case {
    const char* what;
    std::function<bool(int)> work;
    IsolatedFailure failure;
  };
  IsolatedLimits quick;
  quick.time = std::chrono::seconds(1);
  quick.answer_bytes = 1000;
  const std::vector<Case> cases = {
      {"crashes after writing",
       [](int fd) {
         quiet();
         (void)write_all(fd, "half");
         raise(SIGSEGV);
         return true;
       },
       IsolatedFailure::failed},
      {"aborts",
       [](int) {
         quiet();
         std::abort();
         return true;
       },
       IsolatedFailure::failed},
      {"says its answer is not whole",
       [](int fd) {
         (void)write_all(fd, "partial");
         return false;
       },
       IsolatedFailure::failed},
      {"exits on its own with an error",
       [](int) {
         _exit(7);
         return true;
       },
       IsolatedFailure::failed},
      {"hangs with its pipe open",
       [](int) {
         for (;;) pause();
         return true;
       },
       IsolatedFailure::timed_out},
      {"closes its pipe and hangs",
       [](int fd) {
         close(fd);
         for (;;) pause();
         return true;
       },
       IsolatedFailure::timed_out},
      {"spins on the processor",
       [](int) {
         for (volatile unsigned long i = 0;; i = i + 1) {
         }
         return true;
       },
       IsolatedFailure::timed_out},
      {"is ended by the system for its processor time before the clock runs out",
       [](int) {
         quiet();
         raise(SIGXCPU);
         return true;
       },
       IsolatedFailure::timed_out},
      {"answers without end",
       [](int fd) {
         const std::string chunk(4096, 'z');
         while (write_all(fd, chunk)) {
         }
         return true;
       },
       IsolatedFailure::too_large},
      {"writes a file",
       [](int) {
         std::FILE* f = std::tmpfile();
         return f && std::fputs("x", f) >= 0 && std::fflush(f) == 0;
       },
       IsolatedFailure::failed},
  };
  for (const auto& c : cases) {
    auto answer = run_isolated(c.work, quick);
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), c.failure) << c.what;
  }
}

TEST(IsolatedRun, AChildThatTakesTooMuchMemoryIsStopped) {
  IsolatedLimits small;
  small.memory_bytes = 64ull << 20;
  small.time = std::chrono::seconds(20);
  // Stopped by the watch on its resident size, or by its address space running out first.
  auto answer = run_isolated(
      [](int) {
        for (int i = 0; i < 4096; ++i) {
          void* block = std::malloc(1 << 20);
          if (!block) return false;
          std::memset(block, i, 1 << 20);
        }
        return true;
      },
      small);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error() == IsolatedFailure::out_of_memory || answer.error() == IsolatedFailure::failed);
}

TEST(IsolatedRun, TheChildHoldsOnlyItsPipeAndTheDescriptorKept) {
  int first[2], second[2];
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  auto answer = run_isolated(
      [&](int) {
        const bool kept_open = fcntl(second[0], F_GETFD) >= 0;
        const bool others_closed =
            fcntl(first[0], F_GETFD) < 0 && fcntl(first[1], F_GETFD) < 0 && fcntl(second[1], F_GETFD) < 0;
        return kept_open && others_closed;
      },
      {}, second[0]);
  EXPECT_TRUE(answer);
  for (int fd : {first[0], first[1], second[0], second[1]}) close(fd);
}

// The started program is the system's shell, the one program every machine has.
TEST(IsolatedProgram, AnswersWhatTheProgramWroteFromTheDescriptorItWasHanded) {
  int given[2];
  ASSERT_EQ(pipe(given), 0);
  ASSERT_TRUE(write_all(given[1], "handed over"));
  close(given[1]);
  auto answer = run_isolated_program("/bin/sh", {"-c", "cat <&3; printf ' and done'"}, given[0], {});
  close(given[0]);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "handed over and done");
}

TEST(IsolatedProgram, AProgramThatGoesWrongOrIsNotThereFails) {
  IsolatedLimits quick;
  quick.time = std::chrono::seconds(1);
  quick.answer_bytes = 1000;
  struct Case {
    const char* what;
    std::filesystem::path program;
    std::vector<std::string> arguments;
    IsolatedFailure failure;
  };
  const std::vector<Case> cases = {
      {"exits with an error", "/bin/sh", {"-c", "printf half; exit 3"}, IsolatedFailure::failed},
      {"kills itself", "/bin/sh", {"-c", "kill -SEGV $$"}, IsolatedFailure::failed},
      {"waits without end", "/bin/sh", {"-c", "exec sleep 600"}, IsolatedFailure::timed_out},
      {"answers without end",
       "/bin/sh",
       {"-c", "while :; do printf zzzzzzzzzzzzzzzz; done"},
       IsolatedFailure::too_large},
      {"writes a file",
       "/bin/sh",
       {"-c", "f=$(mktemp); trap '' XFSZ; printf x > \"$f\"; s=$?; rm -f \"$f\"; exit $s"},
       IsolatedFailure::failed},
      {"is not there", "/nowhere/velk-no-such-program", {}, IsolatedFailure::no_program},
      {"is no program", "/etc/hostname", {}, IsolatedFailure::no_program},
  };
  for (const auto& c : cases) {
    auto answer = run_isolated_program(c.program, c.arguments, -1, quick);
    ASSERT_FALSE(answer) << c.what;
    EXPECT_EQ(answer.error(), c.failure) << c.what;
  }
}

TEST(IsolatedProgram, TheProgramHoldsOnlyTheStandardStreamsAndTheDescriptorHanded) {
  int open_here[2];
  ASSERT_EQ(pipe(open_here), 0);  // without close-on-exec, so only the child's own closing hides it
  const std::string check = "for fd in " + std::to_string(open_here[0]) + " " + std::to_string(open_here[1]) +
                            "; do [ -e /proc/self/fd/$fd ] && printf 'open %s ' $fd; done; [ -e /proc/self/fd/3 ] "
                            "&& printf three; exit 0";
  auto answer = run_isolated_program("/bin/sh", {"-c", check}, -1, {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "");
  for (int fd : open_here) close(fd);
}

}  // namespace isolated_run_test
}  // namespace velk::import

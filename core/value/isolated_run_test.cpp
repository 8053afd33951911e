// A program's answer comes back whole, and every way it can go wrong ends as a failure the parent
// survives: a signal, an error exit, a hang with or without its pipe, processor time used up, an
// endless answer, a file written, memory taken without end, no program there.
#include "core/value/isolated_run.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velk::core::value {
namespace isolated_run_test {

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

  // An answer of many reads comes back whole, and an empty one as empty.
  auto big = run_isolated_program("/bin/sh", {"-c", "printf a; head -c 300000 /dev/zero | tr '\\0' x"}, -1, {});
  ASSERT_TRUE(big);
  EXPECT_EQ(*big, "a" + std::string(300'000, 'x'));
  auto nothing = run_isolated_program("/bin/sh", {"-c", ":"}, -1, {});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, "");
}

TEST(IsolatedProgram, AStreamedAnswerIsHandedOnAsItComes) {
  // The parts come as the program writes them: the first before the program goes on.
  int given[2];
  ASSERT_EQ(pipe(given), 0);
  std::string seen;
  bool first_before_the_rest = false;
  auto streamed = run_isolated_program("/bin/sh", {"-c", "printf first; read -r line <&3; printf ' %s' \"$line\""},
                                       given[0], {}, [&](std::string_view part) {
                                         if (seen.empty()) {
                                           first_before_the_rest = part == "first";
                                           (void)write_all(given[1], "then the rest\n");
                                           close(given[1]);
                                         }
                                         seen += part;
                                         return true;
                                       });
  close(given[0]);
  ASSERT_TRUE(streamed);
  EXPECT_TRUE(first_before_the_rest);
  EXPECT_EQ(seen, "first then the rest");

  // A taker that stops the reading ends a program that would write without end.
  IsolatedLimits patient;
  patient.time = std::chrono::seconds(600);
  std::size_t taken = 0;
  auto stopped = run_isolated_program("/bin/sh", {"-c", "while :; do printf zzzzzzzzzzzzzzzz; done"}, -1, patient,
                                      [&](std::string_view part) {
                                        taken += part.size();
                                        return taken < 100'000;
                                      });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), IsolatedFailure::stopped);

  // One that dies or overruns after parts were handed on fails all the same.
  IsolatedLimits small;
  small.streamed_bytes = 1000;
  const std::vector<std::pair<std::string, IsolatedFailure>> failing = {
      {"printf half; kill -KILL $$", IsolatedFailure::failed},
      {"printf half; exit 3", IsolatedFailure::failed},
      {"printf half; sleep 0.2; while :; do printf zzzzzzzzzzzzzzzz; done", IsolatedFailure::too_large},
  };
  for (const auto& [script, failure] : failing) {
    std::string got;
    auto failed = run_isolated_program("/bin/sh", {"-c", script}, -1, small, [&](std::string_view part) {
      got += part;
      return true;
    });
    ASSERT_FALSE(failed) << script;
    EXPECT_EQ(failed.error(), failure) << script;
    EXPECT_TRUE(got.starts_with("half")) << script;
  }
}

// The child waits while the parent works on what it was handed: that is not the child's slowness.
TEST(IsolatedProgram, TheTimeTheTakerTakesIsNotCountedAsWaiting) {
  IsolatedLimits quick;
  quick.time = std::chrono::seconds(3);
  std::string seen;
  auto answered =
      run_isolated_program("/bin/sh", {"-c", "printf a; sleep 0.1; printf b"}, -1, quick, [&](std::string_view part) {
        seen += part;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return true;
      });
  ASSERT_TRUE(answered) << static_cast<int>(answered.error());
  EXPECT_EQ(seen, "ab");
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
      {"aborts after writing", "/bin/sh", {"-c", "printf half; kill -ABRT $$"}, IsolatedFailure::failed},
      {"waits without end", "/bin/sh", {"-c", "exec sleep 600"}, IsolatedFailure::timed_out},
      {"closes its answer and waits", "/bin/sh", {"-c", "exec >&-; exec sleep 600"}, IsolatedFailure::timed_out},
      {"spins on the processor", "/bin/sh", {"-c", "while :; do :; done"}, IsolatedFailure::timed_out},
      {"is ended by the system for its processor time before the clock runs out",
       "/bin/sh",
       {"-c", "kill -XCPU $$"},
       IsolatedFailure::timed_out},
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

TEST(IsolatedProgram, AProgramThatTakesTooMuchMemoryIsStopped) {
  IsolatedLimits small;
  small.memory_bytes = 64ull << 20;
  small.time = std::chrono::seconds(20);
  // tail keeps the last line of an input that has no line end: it grows until it is stopped, by the
  // watch on its resident size or by its address space running out first.
  auto answer = run_isolated_program("/usr/bin/tail", {"/dev/zero"}, -1, small);
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error() == IsolatedFailure::out_of_memory || answer.error() == IsolatedFailure::failed);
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

// A reader runs on hostile bytes, so nothing in it may reach the network or a local service.
TEST(IsolatedProgram, TheProgramCannotOpenASocket) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3 to open a socket with";
  const std::string attempt =
      "import socket, sys\n"
      "for family in (socket.AF_INET, socket.AF_INET6, socket.AF_UNIX):\n"
      "    try:\n"
      "        socket.socket(family, socket.SOCK_STREAM).close()\n"
      "        sys.stdout.write('opened ')\n"
      "    except OSError:\n"
      "        sys.stdout.write('refused ')\n";
  auto answer = run_isolated_program("/usr/bin/python3", {"-c", attempt}, -1, {});
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "refused refused refused ");
}

}  // namespace isolated_run_test
}  // namespace velk::core::value

// Killing a child process part-way through its work, for the crash tests (tests only).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/namespaces.hpp"

namespace velk::core::testing {

// Runs `work` in a child process, which reports each operation it finishes through a pipe.
// The parent waits for the first report, then kills the child `fraction` of one operation's
// time later, as the child itself took it: the kill lands inside a later operation.
template <class Work>
void run_and_kill(double fraction, Work work) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    const auto report = [&] {
      const char done = 'd';
      (void)::write(pipe_ends[1], &done, 1);
    };
    report();  // begun
    work(report);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char got = 0;
  (void)::read(pipe_ends[0], &got, 1);
  const auto begun = std::chrono::steady_clock::now();
  const bool finished_one = ::read(pipe_ends[0], &got, 1) == 1;
  const auto one_run = std::chrono::steady_clock::now() - begun;
  if (finished_one) {
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(one_run * fraction));
  }
  ::kill(child, SIGKILL);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
}

inline constexpr double kill_fractions[] = {0.0, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0, 1.3, 1.7};

}  // namespace velk::core::testing

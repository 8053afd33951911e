// Killing a child process part-way through its work, for the crash tests (tests only).
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/namespaces.hpp"
#include "core/expected.hpp"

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
      velk::ignore(::write(pipe_ends[1], &done, 1), "the child is killed whether or not the parent heard it");
    };
    report();  // begun
    work(report);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char got = 0;
  velk::ignore(::read(pipe_ends[0], &got, 1), "a parent that went away leaves the child to be killed");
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

// How many kills a road takes is a setting: ten in ./test, which must stay fast on a small
// machine, and VELK_KILLS spread over the same span for a long run (VELK_KILLS=150 ./test).
inline int kills_asked() {
  const char* asked = std::getenv("VELK_KILLS");
  const int n = asked != nullptr ? std::atoi(asked) : 0;
  return n > 0 ? n : 0;
}

// `count` points from `first` to `last`, evenly spaced; `first` alone for one.
inline std::vector<double> spread(int count, double first, double last) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(count == 1 ? first : first + (last - first) * i / (count - 1));
  return out;
}

// Fractions of one operation's time after which run_and_kill kills.
inline std::vector<double> kill_fractions_of_run() {
  if (const int n = kills_asked()) return spread(n, 0.0, 1.7);
  return {0.0, 0.1, 0.25, 0.4, 0.55, 0.7, 0.85, 1.0, 1.3, 1.7};
}
inline const std::vector<double> kill_fractions = kill_fractions_of_run();

// Delays after which a kill test kills: `usual` in ./test, or VELK_KILLS of them spread up to the
// longest of `usual`.
inline std::vector<std::chrono::milliseconds> kill_delays(std::initializer_list<int> usual) {
  std::vector<std::chrono::milliseconds> out;
  if (const int n = kills_asked()) {
    const int longest = usual.size() > 0 ? *std::max_element(usual.begin(), usual.end()) : 0;
    for (const double at : spread(n, 0.0, longest)) out.emplace_back(static_cast<int>(at));
  } else {
    for (const int ms : usual) out.emplace_back(ms);
  }
  return out;
}

}  // namespace velk::core::testing

// Work on a hostile file done in a child process: a library that crashes, loops or eats memory on
// malformed bytes takes down the child only. The child writes its answer to a pipe; the parent reads
// it back within a time and a size it sets, whole or handed on as it comes, and a child that dies,
// is killed or overruns fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace velk::core::value {

struct IsolatedLimits {
  std::uint64_t memory_bytes = 1ull << 30;          // the most the child may take beyond what it starts with
  std::chrono::seconds time{120};                   // of processor and of waiting, each
  std::size_t answer_bytes = std::size_t{1} << 30;  // the most the parent reads back
  // The most a streamed answer brings, which is never held whole: a bound on the reading's time.
  std::uint64_t streamed_bytes = 16ull << 30;
};

enum class IsolatedFailure : std::uint8_t {
  not_started,  // no pipe or no process could be had
  failed,       // the child stopped on a signal or did not end its work
  timed_out,
  too_large,      // the answer ran past its limit
  out_of_memory,  // the child's memory in use ran past its limit
  no_program,     // the program to run is not there or cannot be run
  stopped,        // the taker of a streamed answer stopped it
};

// Runs `program` in a child with `arguments` (after its own name), its standard output the pipe and
// `input` (unless -1) as its descriptor 3; it keeps its standard input and error and no other
// descriptor. Between the fork and the start of the program the child calls nothing that takes a
// lock, so a lock another thread held at the fork cannot stop it. An answer is whole when the
// program exits with 0; within `limits`, its memory counted from its start. Answers what it wrote.
velk::Expected<std::string, IsolatedFailure> run_isolated_program(const std::filesystem::path& program,
                                                                  const std::vector<std::string>& arguments, int input,
                                                                  const IsolatedLimits& limits);

// Takes each part of a streamed answer as it comes; false stops the reading.
using AnswerSink = std::function<bool(std::string_view part)>;

// The same, with the answer handed to `sink` as it comes instead of kept, up to
// `limits.streamed_bytes`: only a part of it is held at a time. The time the sink takes is the
// parent's own and does not count as waiting for the child (whose processor time stays bounded).
// Whether the answer was whole is known only when this returns: what the sink was handed is not
// to be kept unless it succeeds. A sink that stops the reading ends the child.
velk::Expected<void, IsolatedFailure> run_isolated_program(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments, int input,
                                                           const IsolatedLimits& limits, const AnswerSink& sink);

// Writes all of `bytes` to `fd`; false when the reader went away.
bool write_all(int fd, std::string_view bytes);

}  // namespace velk::core::value

// A compound file's tree and the streams a caller asked for, read by the compound-file reader
// program (compound_reader.hpp) in a child process of its own and held here: its storages' entries
// listed and its streams read by path ("" is the top-level storage, "/a/b" a child's child). No
// library reads the file in this process; what the program answers is read as hostile bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/mail/compound/compound_answer.hpp"
#include "core/mail/compound/compound_reader.hpp"
#include "core/namespaces.hpp"
#include "core/value/isolated_run.hpp"

namespace velk::core::mail {

struct CompoundEntry {
  std::string name;
  bool stream = false;
  std::uint64_t size = 0;  // a stream's length in bytes; 0 for a storage
};

// Why a file could not be had from the reader.
enum class CompoundProblem : std::uint8_t {
  damaged,          // the reader refused it, or did not end its answer (it crashed, for one)
  too_large,        // the streams asked for hold more than the question allows
  too_slow,         // the reading took longer than its limit
  too_much_memory,  // the reading took more memory than its limit
  no_reader,        // the reader program is not beside this program
  not_now,          // no child could be started
};

// The reader program beside the running program.
std::filesystem::path compound_reader_program();

struct CompoundReading {
  std::filesystem::path reader = compound_reader_program();
  value::IsolatedLimits limits = default_limits();
  static value::IsolatedLimits default_limits();
};

class CompoundFile {
 public:
  // Hands `bytes` to the reader program with `question`.
  static velk::Expected<CompoundFile, CompoundProblem> open(std::span<const std::uint8_t> bytes,
                                                            const CompoundQuestion& question,
                                                            const CompoundReading& how = {});
  // What a reader's answer holds, read within `most_stream_bytes` of streams.
  static velk::Expected<CompoundFile, CompoundProblem> from_answer(std::string_view answer,
                                                                   std::uint64_t most_stream_bytes);

  // The storage's children in the reader's order; none when the path names no storage.
  std::optional<std::vector<CompoundEntry>> entries(std::string_view storage_path) const;

  // The first `count` bytes of a stream that was asked for (fewer when it is shorter); none when the
  // path names no stream or the stream was not asked for.
  std::optional<std::vector<std::uint8_t>> read(std::string_view stream_path, std::uint64_t count) const;

  bool is_stream(std::string_view path) const;

 private:
  explicit CompoundFile(CompoundContents contents);
  CompoundContents contents_;
  std::map<std::string, std::vector<std::size_t>, std::less<>> children_;  // entries' indexes by parent path
  std::map<std::string, std::size_t, std::less<>> index_;                  // an entry's index by its path
};

}  // namespace velk::core::mail

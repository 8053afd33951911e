// The answer the compound-file reader program sends back: every entry of the file's tree (its
// path, whether it is a stream, a stream's length), then the streams that were asked for, or the
// reader's refusal. The program runs libgsf on a hostile file, so its answer is read as hostile
// bytes too: every count and length is checked against the bytes that are there and the bounds
// below, and an answer not ended as it should be is refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::mail {

// One entry of the tree, by its path from the top-level storage ("/a/b" is b inside a).
struct CompoundPathEntry {
  std::string path;
  bool stream = false;
  std::uint64_t size = 0;  // a stream's length in bytes; 0 for a storage
};

struct CompoundContents {
  std::vector<CompoundPathEntry> entries;                    // in the reader's order, parents first
  std::map<std::string, std::vector<std::uint8_t>> streams;  // by path as listed, at most as long as asked
};

// What a reader that could not answer says of the file.
enum class CompoundRefusal : std::uint8_t {
  damaged,    // the reader could not open it as a compound file, or a stream could not be read
  too_large,  // the streams asked for hold more than the file could
};

// The longest path and the most entries an answer may carry.
inline constexpr std::size_t most_compound_path = 4'096;
inline constexpr std::size_t most_answer_entries = 65'536;

// Builds an answer in memory.
class CompoundAnswerWriter {
 public:
  void refusal(CompoundRefusal why);
  void entry(const CompoundPathEntry& entry);
  void stream(std::string_view path, std::string_view bytes);
  // Room for the next `size` bytes of streams (stream_room_bytes for each), so a reader takes in
  // its streams without the answer growing by copies, which would hold them twice over.
  void reserve_streams(std::uint64_t size);
  static std::uint64_t stream_room_bytes(std::string_view path, std::uint64_t size) {
    return 4 + path.size() + 8 + size;
  }
  // A stream whose `size` bytes the caller writes into the room given, before the next call.
  char* stream_room(std::string_view path, std::uint64_t size);
  // The last stream given room cut to its first `size` bytes (no more than its room).
  void cut_last_stream(std::uint64_t size);
  // The whole answer, ended.
  std::string finish();
  // The same written to `fd` as it is held, without being put together in memory first.
  bool finish_to(int fd);

 private:
  std::string entries_;
  std::string streams_;
  std::uint32_t entry_count_ = 0;
  std::uint32_t stream_count_ = 0;
  std::optional<CompoundRefusal> refused_;
  std::size_t last_size_at_ = 0;  // where the last stream's size is written in streams_
};

enum class AnswerFault : std::uint8_t { malformed };

// The contents an answer holds, or the refusal it carries; an answer that is not whole and sound,
// with no more than `most_stream_bytes` of streams in all, is malformed.
velk::Expected<velk::Expected<CompoundContents, CompoundRefusal>, AnswerFault> read_compound_answer(
    std::string_view answer, std::uint64_t most_stream_bytes);

}  // namespace velk::core::mail

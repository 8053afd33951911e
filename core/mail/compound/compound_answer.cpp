// The answer's bytes: "VCA1", then either "R" and the refusal's code, or "L", the entries' count and
// each entry (a flag byte, a length of 8 bytes, the path's length of 4 and the path), then the
// streams' count and each stream (the path's length and path, the bytes' length of 8 and the
// bytes); all numbers little-endian. "END!" closes every answer, so one cut short is refused.
#include "core/mail/compound/compound_answer.hpp"

#include <cstring>

#include "core/value/isolated_run.hpp"

namespace velk::core::mail {
namespace {

constexpr std::string_view answer_magic = "VCA1";
constexpr std::string_view answer_end = "END!";

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// Reads from the front of the answer, each read failing once the bytes run out.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  bool take(std::size_t count, std::string_view& out) {
    if (bytes_.size() < count) return false;
    out = bytes_.substr(0, count);
    bytes_.remove_prefix(count);
    return true;
  }
  template <class T>
  bool number(T& out) {
    std::string_view raw;
    if (!take(sizeof(T), raw)) return false;
    out = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) out |= static_cast<T>(static_cast<std::uint8_t>(raw[i])) << (8 * i);
    return true;
  }
  bool path(std::string& out) {
    std::uint32_t length = 0;
    std::string_view raw;
    if (!number(length) || length > most_compound_path || !take(length, raw)) return false;
    out.assign(raw);
    return true;
  }
  std::size_t left() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

}  // namespace

void CompoundAnswerWriter::refusal(CompoundRefusal why) { refused_ = why; }

void CompoundAnswerWriter::entry(const CompoundPathEntry& entry) {
  entries_.push_back(entry.stream ? 'S' : 'D');
  put_u64(entries_, entry.size);
  put_u32(entries_, static_cast<std::uint32_t>(entry.path.size()));
  entries_ += entry.path;
  ++entry_count_;
}

void CompoundAnswerWriter::stream(std::string_view path, std::string_view bytes) {
  if (!bytes.empty())
    std::memcpy(stream_room(path, bytes.size()), bytes.data(), bytes.size());
  else
    stream_room(path, 0);
}

void CompoundAnswerWriter::reserve_streams(std::uint64_t size) {
  streams_.reserve(streams_.size() + static_cast<std::size_t>(size));
}

char* CompoundAnswerWriter::stream_room(std::string_view path, std::uint64_t size) {
  put_u32(streams_, static_cast<std::uint32_t>(path.size()));
  streams_ += path;
  last_size_at_ = streams_.size();
  put_u64(streams_, size);
  const std::size_t at = streams_.size();
  streams_.resize(at + static_cast<std::size_t>(size));
  ++stream_count_;
  return streams_.data() + at;
}

void CompoundAnswerWriter::cut_last_stream(std::uint64_t size) {
  const std::size_t room_at = last_size_at_ + 8;
  if (stream_count_ == 0 || size >= streams_.size() - room_at) return;
  std::string written;
  put_u64(written, size);
  streams_.replace(last_size_at_, 8, written);
  streams_.resize(room_at + static_cast<std::size_t>(size));
}

namespace {

// The answer's bytes before its streams, and the streams themselves: the streams, the most of it
// by far, are never copied to put the two together.
std::string answer_head(const std::optional<CompoundRefusal>& refused, std::uint32_t entry_count,
                        const std::string& entries, std::uint32_t stream_count) {
  std::string out(answer_magic);
  if (refused) {
    out.push_back('R');
    out.push_back(static_cast<char>(*refused));
  } else {
    out.push_back('L');
    put_u32(out, entry_count);
    out += entries;
    put_u32(out, stream_count);
  }
  return out;
}

}  // namespace

std::string CompoundAnswerWriter::finish() {
  std::string out = answer_head(refused_, entry_count_, entries_, stream_count_);
  if (!refused_) out += streams_;
  out += answer_end;
  return out;
}

bool CompoundAnswerWriter::finish_to(int fd) {
  return value::write_all(fd, answer_head(refused_, entry_count_, entries_, stream_count_)) &&
         (refused_ || value::write_all(fd, streams_)) && value::write_all(fd, answer_end);
}

velk::Expected<velk::Expected<CompoundContents, CompoundRefusal>, AnswerFault> read_compound_answer(
    std::string_view answer, std::uint64_t most_stream_bytes) {
  const auto malformed = std::unexpected(AnswerFault::malformed);
  Cursor in(answer);
  std::string_view magic, kind, end;
  if (!in.take(answer_magic.size(), magic) || magic != answer_magic || !in.take(1, kind)) return malformed;
  if (kind == "R") {
    std::string_view code;
    if (!in.take(1, code) || !in.take(answer_end.size(), end) || end != answer_end || in.left() != 0) return malformed;
    using Refused = velk::Expected<CompoundContents, CompoundRefusal>;
    if (code[0] == static_cast<char>(CompoundRefusal::damaged))
      return Refused(std::unexpected(CompoundRefusal::damaged));
    if (code[0] == static_cast<char>(CompoundRefusal::too_large))
      return Refused(std::unexpected(CompoundRefusal::too_large));
    return malformed;
  }
  if (kind != "L") return malformed;
  CompoundContents contents;
  std::uint32_t count = 0;
  // Each entry takes at least 13 bytes, so a count the answer cannot hold is refused before any
  // room is made for it.
  if (!in.number(count) || count > most_answer_entries || count > in.left() / 13) return malformed;
  contents.entries.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string_view flag;
    CompoundPathEntry entry;
    if (!in.take(1, flag) || (flag != "S" && flag != "D") || !in.number(entry.size) || !in.path(entry.path))
      return malformed;
    entry.stream = flag == "S";
    if (!entry.stream && entry.size != 0) return malformed;
    contents.entries.push_back(std::move(entry));
  }
  // A tree: every path once, each under the top or under a storage listed before it.
  std::map<std::string_view, const CompoundPathEntry*> listed;
  for (const auto& entry : contents.entries) {
    if (!entry.path.starts_with('/')) return malformed;
    const std::string_view parent = std::string_view(entry.path).substr(0, entry.path.rfind('/'));
    if (!parent.empty()) {
      const auto above = listed.find(parent);
      if (above == listed.end() || above->second->stream) return malformed;
    }
    if (!listed.emplace(entry.path, &entry).second) return malformed;
  }
  std::map<std::string_view, std::uint64_t> listed_streams;
  for (const auto& entry : contents.entries)
    if (entry.stream) listed_streams.emplace(entry.path, entry.size);
  if (!in.number(count) || count > most_answer_entries) return malformed;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string path;
    std::uint64_t length = 0;
    std::string_view bytes;
    if (!in.path(path) || !in.number(length) || length > in.left() || length > most_stream_bytes - total)
      return malformed;
    // A stream sent is one listed, and no longer than it is.
    const auto listed = listed_streams.find(path);
    if (listed == listed_streams.end() || length > listed->second) return malformed;
    total += length;
    if (!in.take(static_cast<std::size_t>(length), bytes)) return malformed;
    auto [at, added] = contents.streams.try_emplace(std::move(path), bytes.begin(), bytes.end());
    if (!added) return malformed;
  }
  if (!in.take(answer_end.size(), end) || end != answer_end || in.left() != 0) return malformed;
  return contents;
}

}  // namespace velk::core::mail

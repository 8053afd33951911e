// libgsf behind the compound-file reader program, with every GObject held by a handle. The raw
// tables are walked first (compound_walk.hpp) here too, so the program refuses on its own what
// its caller refuses before starting it.
#include "core/mail/compound/compound_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include "core/mail/compound/compound_answer.hpp"
#include "core/mail/compound/compound_walk.hpp"
#include "core/value/isolated_run.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using Input = std::unique_ptr<GsfInput, Unref>;

// The file the parent handed over, as descriptor 3.
constexpr int compound_file_fd = 3;
// Storages inside storages deeper than this are no file's this program reads (a message holds a
// message attached, which holds another, a few levels at most).
constexpr int most_storage_depth = 64;
// The largest file the program takes in.
constexpr std::uint64_t most_file_bytes = 1ull << 30;
// How much of a stream is read at once.
constexpr std::size_t read_piece = 1 << 20;

// A child that is a storage lists its children (none may be there); a stream answers -1.
bool is_storage(GsfInput* input) { return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0; }

struct Listed {
  std::string path;
  Input input;  // held for a stream, to read it once the question is known
  std::uint64_t size = 0;
};

// Every entry below `storage`, parents first; false when the tree is deeper or larger than any
// file this program reads, or when two entries of one storage have one name, which the format
// does not allow and which would leave a path naming two streams, or when a name could not be a
// step of a path.
bool list_tree(GsfInfile* storage, const std::string& path, int depth, std::vector<CompoundPathEntry>& entries,
               std::vector<Listed>& streams, std::set<std::string>& seen) {
  if (depth > most_storage_depth) return false;
  const int count = gsf_infile_num_children(storage);
  for (int i = 0; i < count; ++i) {
    const char* name = gsf_infile_name_by_index(storage, i);
    Input child(gsf_infile_child_by_index(storage, i));
    if (!name || !child) continue;
    // The format forbids "/" in a name, and a name with one, or none at all, would make a path
    // that seems to lie under another entry.
    if (*name == '\0' || std::string_view(name).find('/') != std::string_view::npos) return false;
    if (entries.size() >= most_answer_entries) return false;
    std::string child_path = path + "/" + name;
    if (child_path.size() > most_compound_path || !seen.insert(child_path).second) return false;
    if (is_storage(child.get())) {
      entries.push_back({child_path, false, 0});
      if (!list_tree(GSF_INFILE(child.get()), child_path, depth + 1, entries, streams, seen)) return false;
    } else {
      const gsf_off_t size = gsf_input_size(child.get());
      const std::uint64_t length = size > 0 ? static_cast<std::uint64_t>(size) : 0;
      entries.push_back({child_path, true, length});
      streams.push_back({std::move(child_path), std::move(child), length});
    }
  }
  return true;
}

bool asked_for(const CompoundQuestion& question, std::string_view path) {
  for (const std::string& wanted : question.paths)
    if (wanted == every_stream || value::same_ignoring_ascii_case(wanted, path)) return true;
  return false;
}

bool parse_number(std::string_view text, std::uint64_t& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The bytes of descriptor 3, or none when it holds more than the program takes in.
std::optional<std::string> handed_file() {
  struct stat held{};
  if (fstat(compound_file_fd, &held) != 0 || held.st_size < 0 ||
      static_cast<std::uint64_t>(held.st_size) > most_file_bytes)
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(held.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(compound_file_fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The bytes from `from` that can be read, up to `most`, a mini sector (the smallest a chain is
// made of) at a time into `into`; the reading stops at the first that cannot be read.
std::size_t chained_bytes(GsfInput* input, std::size_t from, std::size_t most, char* into) {
  constexpr std::size_t mini_sector = 64;
  std::size_t held = 0;
  while (held < most) {
    const std::size_t step = std::min(most - held, mini_sector);
    if (gsf_input_seek(input, static_cast<gsf_off_t>(from + held), G_SEEK_SET) ||
        !gsf_input_read(input, step, reinterpret_cast<guint8*>(into + held)))
      break;
    held += step;
  }
  return held;
}

}  // namespace

std::vector<std::string> question_arguments(const CompoundQuestion& question) {
  std::vector<std::string> out{std::to_string(question.most_total), std::to_string(question.most_each)};
  out.insert(out.end(), question.paths.begin(), question.paths.end());
  return out;
}

void compound_answer_into(std::span<const std::uint8_t> bytes, const CompoundQuestion& question,
                          CompoundAnswerWriter& out) {
  if (!compound_tree_depth(bytes)) return out.refusal(CompoundRefusal::damaged);
  // A stream whose entry claims more than the whole file is left out of libgsf's listing: it is
  // handed a copy whose entry claims what the stream's chain holds, which it then reads as any
  // stream (and as a short chain where the chain ends early).
  std::vector<std::uint8_t> settled;
  if (const std::vector<SettledSize> sizes = settled_stream_sizes(bytes); !sizes.empty()) {
    settled.assign(bytes.begin(), bytes.end());
    for (const SettledSize& s : sizes) {
      for (int i = 0; i < 4; ++i)
        settled[s.at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(s.size >> (8 * i));
    }
    bytes = settled;
  }
  [[maybe_unused]] static const bool initialised = (gsf_init(), true);
  Input memory(gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE));
  GError* error = nullptr;
  std::unique_ptr<GsfInfile, Unref> top(memory ? gsf_infile_msole_new(memory.get(), &error) : nullptr);
  if (error) g_error_free(error);
  std::vector<CompoundPathEntry> entries;
  std::vector<Listed> streams;
  std::set<std::string> seen;
  if (!top || !list_tree(top.get(), "", 1, entries, streams, seen)) return out.refusal(CompoundRefusal::damaged);
  std::uint64_t total = 0;
  std::uint64_t room = 0;
  for (const Listed& stream : streams) {
    if (!asked_for(question, stream.path)) continue;
    const std::uint64_t length = std::min(stream.size, question.most_each);
    if (length > question.most_total - total) return out.refusal(CompoundRefusal::too_large);
    total += length;
    room += CompoundAnswerWriter::stream_room_bytes(stream.path, length);
  }
  for (const auto& entry : entries) out.entry(entry);
  out.reserve_streams(room);
  for (const Listed& stream : streams) {
    if (!asked_for(question, stream.path)) continue;
    const auto length = static_cast<std::size_t>(std::min(stream.size, question.most_each));
    char* room = out.stream_room(stream.path, length);
    // A piece at a time: libgsf reads a stream through a buffer of its own as large as each read.
    for (std::size_t at = 0; at < length;) {
      const std::size_t piece = std::min(length - at, read_piece);
      if (gsf_input_read(stream.input.get(), piece, reinterpret_cast<guint8*>(room + at))) {
        at += piece;
        continue;
      }
      // A chain of sectors that ends before the size its entry gives: the stream is the bytes its
      // chain holds, read a small sector at a time up to where the chain ends; what the entry
      // claims past that is in no sector, and a stream none of whose bytes can be read is damage.
      const std::size_t held = chained_bytes(stream.input.get(), at, piece, room + at);
      if (at + held == 0) return out.refusal(CompoundRefusal::damaged);
      out.cut_last_stream(at + held);
      break;
    }
  }
}

std::string compound_answer_for(std::span<const std::uint8_t> bytes, const CompoundQuestion& question) {
  CompoundAnswerWriter out;
  compound_answer_into(bytes, question, out);
  return out.finish();
}

int run_compound_reader(int argc, char** argv) {
  // libgsf and GLib warn on standard error, without end on some damaged files: the answer goes out
  // on a descriptor of its own, and both standard streams go nowhere.
  const int answer = fcntl(1, F_DUPFD_CLOEXEC, compound_file_fd + 1);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (answer < 0 || nowhere < 0 || dup2(nowhere, 1) < 0 || dup2(nowhere, 2) < 0) return 3;
  CompoundQuestion question;
  if (argc < 3 || !parse_number(argv[1], question.most_total) || !parse_number(argv[2], question.most_each)) return 2;
  for (int i = 3; i < argc; ++i) question.paths.emplace_back(argv[i]);
  const auto bytes = handed_file();
  if (!bytes) return 2;
  CompoundAnswerWriter out;
  compound_answer_into(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), question, out);
  return out.finish_to(answer) ? 0 : 1;
}

}  // namespace velk::core::mail

// The parent's side of the compound-file reader: the bytes handed over in a file held in memory,
// the program started afresh for the file, and its answer read back within the limits.
#include "core/mail/compound/compound_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace velk::core::mail {
namespace {

// Room in an answer for the tree beside the streams' bytes: entries of a few dozen bytes each,
// at most most_answer_entries of them.
constexpr std::size_t answer_tree_bytes = 16u << 20;

struct HeldFd {
  int fd = -1;
  ~HeldFd() {
    if (fd >= 0) close(fd);
  }
};

std::string_view parent_of(std::string_view path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

}  // namespace

std::filesystem::path compound_reader_program() {
  std::error_code error;
  const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return compound_reader_name;
  return running.parent_path() / compound_reader_name;
}

value::IsolatedLimits CompoundReading::default_limits() {
  value::IsolatedLimits limits;
  limits.memory_bytes = 1ull << 30;
  limits.time = std::chrono::seconds(60);
  return limits;
}

CompoundFile::CompoundFile(CompoundContents contents) : contents_(std::move(contents)) {
  for (std::size_t i = 0; i < contents_.entries.size(); ++i) {
    children_[std::string(parent_of(contents_.entries[i].path))].push_back(i);
    index_.try_emplace(contents_.entries[i].path, i);
  }
}

velk::Expected<CompoundFile, CompoundProblem> CompoundFile::open(std::span<const std::uint8_t> bytes,
                                                                 const CompoundQuestion& question,
                                                                 const CompoundReading& how) {
  // A file in memory only, which the reader is handed as it would be handed a file on disk.
  HeldFd held{memfd_create("compound", MFD_CLOEXEC)};
  if (held.fd < 0 ||
      !value::write_all(held.fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return std::unexpected(CompoundProblem::not_now);
  value::IsolatedLimits limits = how.limits;
  limits.answer_bytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(question.most_total, 1ull << 32)) + answer_tree_bytes;
  auto answer = value::run_isolated_program(how.reader, question_arguments(question), held.fd, limits);
  if (!answer) {
    switch (answer.error()) {
      case value::IsolatedFailure::not_started: return std::unexpected(CompoundProblem::not_now);
      case value::IsolatedFailure::no_program: return std::unexpected(CompoundProblem::no_reader);
      case value::IsolatedFailure::timed_out: return std::unexpected(CompoundProblem::too_slow);
      case value::IsolatedFailure::out_of_memory: return std::unexpected(CompoundProblem::too_much_memory);
      case value::IsolatedFailure::too_large:
      case value::IsolatedFailure::stopped:
      case value::IsolatedFailure::failed: break;
    }
    return std::unexpected(CompoundProblem::damaged);
  }
  return from_answer(*answer, question.most_total);
}

velk::Expected<CompoundFile, CompoundProblem> CompoundFile::from_answer(std::string_view answer,
                                                                        std::uint64_t most_stream_bytes) {
  auto read = read_compound_answer(answer, most_stream_bytes);
  if (!read) return std::unexpected(CompoundProblem::damaged);
  if (!*read)
    return std::unexpected(read->error() == CompoundRefusal::too_large ? CompoundProblem::too_large
                                                                       : CompoundProblem::damaged);
  return CompoundFile(std::move(**read));
}

std::optional<std::vector<CompoundEntry>> CompoundFile::entries(std::string_view storage_path) const {
  if (!storage_path.empty()) {
    const auto storage = index_.find(storage_path);
    if (storage == index_.end() || contents_.entries[storage->second].stream) return std::nullopt;
  }
  std::vector<CompoundEntry> out;
  const auto children = children_.find(storage_path);
  if (children == children_.end()) return out;
  out.reserve(children->second.size());
  for (const std::size_t i : children->second) {
    const CompoundPathEntry& entry = contents_.entries[i];
    out.push_back({entry.path.substr(entry.path.rfind('/') + 1), entry.stream, entry.size});
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> CompoundFile::read(std::string_view stream_path, std::uint64_t count) const {
  const auto found = contents_.streams.find(std::string(stream_path));
  if (found == contents_.streams.end()) return std::nullopt;
  const auto length = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(count, found->second.size()));
  return std::vector<std::uint8_t>(found->second.begin(), found->second.begin() + length);
}

bool CompoundFile::is_stream(std::string_view path) const {
  const auto found = index_.find(path);
  return found != index_.end() && contents_.entries[found->second].stream;
}

}  // namespace velk::core::mail

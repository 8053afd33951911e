// AccessFile asks the Access reader program (access_reader.hpp), started afresh for each question
// with the file as an open descriptor, and reads its answer back within the limits: a table's as
// it comes, row by row, the others whole. The program
// is started rather than a copy of this process forked, because a fork of a process with other
// threads may inherit a lock (the allocator's, iconv's) held by a thread that is not there to
// release it, and libmdb takes such locks.
#include "import/access/access_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "import/access/access_answer.hpp"
#include "import/access/access_reader.hpp"
#include "core/value/isolated_run.hpp"

namespace velk::import {
namespace {

ImportError broken(std::string text) { return reader_error(Reader::access, std::move(text)); }

// The refusal of a reader that did not end its answer, in words.
ImportError reader_failure(IsolatedFailure failure) {
  switch (failure) {
    case IsolatedFailure::not_started:
      return broken("this file could not be read now: the reader could not be started");
    case IsolatedFailure::no_program:
      return broken("this file could not be read: Velkora's Access reader (" + std::string(access_reader_name) +
                    ") is missing beside the program");
    case IsolatedFailure::timed_out:
      return broken("this file could not be read; its reading took too long, so it may be damaged");
    case IsolatedFailure::too_large: return broken("the table is larger than Velkora reads");
    case IsolatedFailure::out_of_memory:
      return broken("this file could not be read; its reading took too much memory, so it may be damaged");
    case IsolatedFailure::stopped:
    case IsolatedFailure::failed: break;
  }
  return broken("this file could not be read; it may be damaged");
}

// Asks the reader program `question` about the file held open as `fd`, and answers what it said.
ImportResult<std::string> ask_reader(const std::filesystem::path& reader, int fd,
                                     const std::vector<std::string>& question, const IsolatedLimits& limits) {
  auto answer = run_isolated_program(reader, question, fd, limits);
  if (!answer) return std::unexpected(reader_failure(answer.error()));
  return std::move(*answer);
}

}  // namespace

std::filesystem::path access_reader_program() {
  std::error_code error;
  const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return access_reader_name;
  return running.parent_path() / access_reader_name;
}

struct AccessFile::Handle {
  int fd = -1;
  IsolatedLimits limits;
  std::filesystem::path reader;
  bool utf16 = true;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

AccessFile::AccessFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
AccessFile::AccessFile(AccessFile&&) noexcept = default;
AccessFile& AccessFile::operator=(AccessFile&&) noexcept = default;
AccessFile::~AccessFile() = default;

ImportResult<AccessFile> AccessFile::from(std::unique_ptr<Handle> handle) {
  auto answer = ask_reader(handle->reader, handle->fd, {access_ask_utf16}, handle->limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto utf16 = access_answer::read_stores_utf16(*answer);
  if (!utf16) return std::unexpected(std::move(utf16.error()));
  handle->utf16 = *utf16;
  return AccessFile(std::move(handle));
}

ImportResult<AccessFile> AccessFile::open(const std::filesystem::path& path, const IsolatedLimits& limits,
                                          const std::filesystem::path& reader) {
  auto handle = std::make_unique<Handle>();
  // Without waiting, should the path name a pipe rather than a file.
  handle->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat held{};
  if (handle->fd < 0 || fstat(handle->fd, &held) != 0 || !S_ISREG(held.st_mode))
    return std::unexpected(broken("not an Access database, or damaged"));
  // libmdb opens an empty file as a database and only fails at its list of tables.
  if (held.st_size == 0) return std::unexpected(broken("the file is empty: it holds no database"));
  handle->limits = limits;
  handle->reader = reader;
  return from(std::move(handle));
}

ImportResult<AccessFile> AccessFile::open_bytes(std::string_view bytes, const IsolatedLimits& limits,
                                                const std::filesystem::path& reader) {
  auto handle = std::make_unique<Handle>();
  // A file in memory only, which the reader is handed as it would be handed a file on disk.
  handle->fd = memfd_create("access", MFD_CLOEXEC);
  if (handle->fd < 0 || !write_all(handle->fd, bytes))
    return std::unexpected(broken("this file could not be read now: the reader could not be started"));
  if (bytes.empty()) return std::unexpected(broken("the file is empty: it holds no database"));
  handle->limits = limits;
  handle->reader = reader;
  return from(std::move(handle));
}

bool AccessFile::stores_utf16() const { return handle_->utf16; }

ImportResult<std::vector<CatalogEntry>> AccessFile::catalog() const {
  auto answer = ask_reader(handle_->reader, handle_->fd, {access_ask_catalog}, handle_->limits);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return access_answer::read_catalog(*answer);
}

ImportResult<AccessTableEnd> AccessFile::stream_table(const std::string& name, const AccessRowSink& row) const {
  access_answer::TableReader answer(row);
  std::optional<ImportError> refused;  // by the answer's reader or the sink, which stopped the child
  auto ran = run_isolated_program(handle_->reader, {access_ask_table, name}, handle_->fd, handle_->limits,
                                  [&](std::string_view part) {
                                    auto took = answer.take(part);
                                    if (!took) refused = std::move(took.error());
                                    return !refused;
                                  });
  if (refused) return std::unexpected(std::move(*refused));
  if (!ran) return std::unexpected(reader_failure(ran.error()));
  return answer.finish();
}

ImportResult<AccessTableData> AccessFile::read_table(const std::string& name) const {
  AccessTableData out;
  auto end = stream_table(name, [&](const std::vector<AccessColumnDef>&, std::vector<AccessValue>& row) {
    out.rows.push_back(std::move(row));
    return ImportResult<void>{};
  });
  if (!end) return std::unexpected(std::move(end.error()));
  out.columns = std::move(end->columns);
  out.unreadable = end->unreadable;
  out.counted = end->counted;
  return out;
}

}  // namespace velk::import

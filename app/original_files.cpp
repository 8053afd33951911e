// The private folder into which the originals of filed messages are written to be opened with the
// system.
#include "app/original_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "app/owned_descriptor.hpp"

#include "core/value/utf8.hpp"

namespace velk::app {
namespace {

namespace fs = std::filesystem;

std::string system_error(int number) { return std::strerror(number); }

constexpr std::array<std::uint8_t, 8> compound_signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool is_compound(const core::mail::ByteList& bytes) {
  return bytes.size() > 7 && std::equal(compound_signature.begin(), compound_signature.end(), bytes.begin());
}

// The folder is ours only when it is a real folder (not a link) of this user that no one else may enter.
bool is_private_folder(const fs::path& folder) {
  struct stat about {};
  return ::lstat(folder.c_str(), &about) == 0 && S_ISDIR(about.st_mode) && about.st_uid == ::getuid() &&
         (about.st_mode & 077) == 0;
}

std::string safe_stem(std::string_view name) {
  std::string text = core::value::lossy_utf8(name);
  if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos) text.erase(0, slash + 1);
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(byte < 0x20 || byte == 0x7F || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                          c == '>' || c == '|'
                      ? '_'
                      : c);
  }
  // A stem of its own: no leading dots (a hidden file, or "..") and the ending given anew.
  const auto start = out.find_first_not_of(". ");
  out = start == std::string::npos ? std::string() : out.substr(start);
  if (const auto dot = out.rfind('.'); dot != std::string::npos) {
    const std::string ending = out.substr(dot);
    if (core::value::same_ignoring_ascii_case(ending, ".eml") || core::value::same_ignoring_ascii_case(ending, ".msg")) out.erase(dot);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.size() > 200) out.resize(200);
  if (!core::value::is_valid_utf8(out)) out = core::value::lossy_utf8(out);  // cut inside a character
  return out.empty() ? std::string("message") : out;
}

}  // namespace

fs::path originals_base_folder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
  }
  return "/tmp";
}

std::string original_file_name(std::string_view name, const core::mail::ByteList& bytes) {
  return safe_stem(name) + (is_compound(bytes) ? ".msg" : ".eml");
}

std::expected<fs::path, std::string> OriginalsFolder::folder() {
  std::scoped_lock hold(lock_);
  if (folder_ && is_private_folder(*folder_)) return *folder_;
  std::string pattern = (base_ / (std::string(originals_folder_prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(system_error(errno));
  folder_ = fs::path(pattern);
  return *folder_;
}

std::expected<fs::path, std::string> OriginalsFolder::write(std::string_view name, const core::mail::ByteList& bytes) {
  auto where = folder();
  if (!where) return std::unexpected(where.error());
  const OwnedDescriptor dir(::open(where->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return std::unexpected(system_error(errno));
  struct stat about {};
  if (::fstat(dir.fd, &about) != 0 || about.st_uid != ::getuid() || (about.st_mode & 077) != 0) {
    return std::unexpected(fmt::format("{} is not a private folder of this user", where->string()));
  }
  const std::string file_name = original_file_name(name, bytes);
  const auto dot = file_name.rfind('.');
  const std::string stem = file_name.substr(0, dot);
  const std::string ending = file_name.substr(dot + 1);
  for (int n = 1; n <= 100; ++n) {
    const std::string candidate = n == 1 ? file_name : fmt::format("{} ({}).{}", stem, n, ending);
    const OwnedDescriptor file(
        ::openat(dir.fd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (file.fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(system_error(errno));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t wrote = ::write(file.fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0) {
        if (errno == EINTR) continue;
        const std::string reason = system_error(errno);
        ::unlinkat(dir.fd, candidate.c_str(), 0);
        return std::unexpected(reason);
      }
      done += static_cast<std::size_t>(wrote);
    }
    return *where / candidate;
  }
  return std::unexpected(std::string("a hundred originals of that name are open already"));
}

}  // namespace velk::app

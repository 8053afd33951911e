// The private folder into which the originals of filed messages are written to be opened with the
// system.
#include "app/messages/original_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/db/files/owned_descriptor.hpp"

#include "core/value/text/text_routines.hpp"
#include "core/value/text/utf8.hpp"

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
  struct stat about{};
  return ::lstat(folder.c_str(), &about) == 0 && S_ISDIR(about.st_mode) && about.st_uid == ::getuid() &&
         (about.st_mode & 077) == 0;
}

// Only a folder of this user is taken away whole; a link in its place goes alone, and what is not
// ours stays.
void remove_quietly(const fs::path& folder) {
  struct stat about{};
  if (::lstat(folder.c_str(), &about) != 0) return;
  std::error_code ignored;
  if (S_ISLNK(about.st_mode)) {
    fs::remove(folder, ignored);
  } else if (S_ISDIR(about.st_mode) && about.st_uid == ::getuid()) {
    fs::remove_all(folder, ignored);
  }
}

std::string_view trim_dots_and_blanks(std::string_view text, bool front) {
  while (front && !text.empty() && (text.front() == '.' || text.front() == ' ')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// The names the system of the person's colleagues keeps for devices: a file called so opens the
// device there, whatever follows the first dot.
bool is_device_name(std::string_view name) {
  std::string head(name.substr(0, name.find('.')));
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (head == "CON" || head == "PRN" || head == "AUX" || head == "NUL") return true;
  if (!head.starts_with("COM") && !head.starts_with("LPT")) return false;
  const std::string_view rest = std::string_view(head).substr(3);
  // A digit, or one of the superscripts one, two and three.
  return (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') || rest == "\xC2\xB9" || rest == "\xC2\xB2" ||
         rest == "\xC2\xB3";
}

constexpr std::size_t longest_original_name = 120;  // bytes before the extension

}  // namespace

std::string temp_original_name(std::string_view name, const core::mail::ByteList& bytes) {
  // No folder part survives: each slash and backslash becomes "_" like the other unsafe characters.
  std::string text = core::value::lossy_utf8(name);
  std::ranges::replace(text, '/', '_');
  std::ranges::replace(text, '\\', '_');
  std::string safe;
  core::value::safe_file_name(text, safe);
  std::string_view kept = trim_dots_and_blanks(core::value::trim_white_space(safe), true);
  if (kept.size() >= 4) {
    const std::string_view ending = kept.substr(kept.size() - 4);
    if (core::value::same_ignoring_ascii_case(ending, ".eml") ||
        core::value::same_ignoring_ascii_case(ending, ".msg")) {
      kept = trim_dots_and_blanks(kept.substr(0, kept.size() - 4), false);
    }
  }
  std::string out = kept.empty() ? std::string("message") : std::string(kept);
  if (out.size() > longest_original_name) {
    std::size_t cut = longest_original_name;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out = std::string(trim_dots_and_blanks(std::string_view(out).substr(0, cut), false));
    if (out.empty()) out = "message";
  }
  if (is_device_name(out)) out.insert(0, "_");
  return out + (is_compound(bytes) ? ".msg" : ".eml");
}

fs::path originals_base_folder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return value;
  }
  return "/tmp";
}

OriginalsFolder::~OriginalsFolder() { remove_originals_folder(); }

void OriginalsFolder::remove_originals_folder() {
  std::optional<fs::path> given_up;
  {
    std::scoped_lock hold(lock_);
    given_up.swap(folder_);
  }
  if (given_up) remove_quietly(*given_up);
}

velk::Expected<fs::path, std::string> OriginalsFolder::folder() {
  std::optional<fs::path> given_up;
  fs::path made;
  {
    std::scoped_lock hold(lock_);
    if (folder_ && is_private_folder(*folder_)) return *folder_;
    std::string pattern = (base_ / (std::string(originals_folder_prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(system_error(errno));
    made = fs::path(pattern);
    given_up = std::exchange(folder_, made);
  }
  // Removed outside the lock; a link put in the old folder's place goes, not what it points at.
  if (given_up) remove_quietly(*given_up);
  return made;
}

velk::Expected<fs::path, std::string> OriginalsFolder::write(std::string_view name, const core::mail::ByteList& bytes) {
  auto where = folder();
  if (!where) return std::unexpected(where.error());
  const core::db::OwnedDescriptor dir(::open(where->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return std::unexpected(system_error(errno));
  struct stat about{};
  if (::fstat(dir.fd, &about) != 0 || about.st_uid != ::getuid() || (about.st_mode & 077) != 0) {
    return std::unexpected(fmt::format("{} is not a private folder of this user", where->string()));
  }
  const std::string file_name = temp_original_name(name, bytes);
  const auto dot = file_name.rfind('.');
  const std::string stem = file_name.substr(0, dot);
  const std::string ending = file_name.substr(dot + 1);
  for (int n = 1; n <= 100; ++n) {
    const std::string candidate = n == 1 ? file_name : fmt::format("{} ({}).{}", stem, n, ending);
    const core::db::OwnedDescriptor file(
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

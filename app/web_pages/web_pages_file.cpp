// Saving a report's web page, and the choices of this computer kept in "web-pages.json".
#include "app/web_pages/web_pages_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "app/app_data/app_data_file.hpp"
#include "app/app_data/app_data_lock.hpp"
#include "app/app_data/desktop_files.hpp"
#include "app/text_trim.hpp"
#include "core/json/path_text.hpp"

namespace velk::app {
namespace {

// One read-change-write of the whole file under its lock; a failed write is journaled.
template <class Change>
void change_web_pages_file(const WebPagesFile& file, Change change, const JournalNote& journal) {
  AppDataLock lock(file.path);
  Remembered remembered = load_web_pages_file(file);
  change(remembered);
  if (auto stored = write_remembered(file.path, remembered); !stored && journal) {
    journal("the web-page choices were not kept: " + stored.error());
  }
}

Kept kept_of(const WebPageKey& key, std::string path) { return Kept{key.database, key.report, std::move(path)}; }

// Where the bytes stop being UTF-8, or none.
std::optional<std::size_t> first_bad_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    char32_t least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF)
      length = 2, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
      length = 3, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
      length = 4, least = 0x10000;
    else
      return i;
    if (i + length > s.size()) return i;
    char32_t c = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return i;
    i += length;
  }
  return std::nullopt;
}

class ReadFile {
 public:
  explicit ReadFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

WebPageKey web_page_key(std::string database, std::string_view report) {
  return WebPageKey{std::move(database), std::string(trim_white_space(report))};
}

Remembered load_web_pages_file(const WebPagesFile& file) { return read_remembered(file.path); }

void remember_web_page_choice(const WebPagesFile& file, const WebPageKey& key, std::string path,
                              const JournalNote& journal) {
  change_web_pages_file(file, [&](Remembered& r) { remember_kept(r.granted, kept_of(key, std::move(path))); }, journal);
}

void remember_template(const WebPagesFile& file, const std::optional<WebPageKey>& key, std::string path,
                       const JournalNote& journal) {
  change_web_pages_file(
      file,
      [&](Remembered& r) {
        remember_template_path(r.templates, path);
        if (key) replace_kept(r.chosen_templates, kept_of(*key, path));
      },
      journal);
}

void remember_saved_web_page(const WebPagesFile& file, const WebPageKey& key, std::string path,
                             const JournalNote& journal) {
  change_web_pages_file(file, [&](Remembered& r) { replace_kept(r.saved, kept_of(key, std::move(path))); }, journal);
}

std::optional<std::string> web_page_saved_path(const WebPagesFile& file, const WebPageKey& key) {
  return web_page_saved_path(load_web_pages_file(file), key.database, key.report);
}

bool web_page_granted(const WebPagesFile& file, const WebPageKey& key, std::string_view path) {
  return is_granted_page(load_web_pages_file(file), kept_of(key, std::string(path)));
}

std::optional<std::string> template_to_use(const WebPagesFile& file, const WebPageKey& key, std::string_view asked) {
  return pick_web_template(load_web_pages_file(file), key.database, key.report, asked);
}

bool is_web_page_path(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string name(trim_white_space(cut == std::string_view::npos ? path : path.substr(cut + 1)));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return (name.size() > 5 && name.ends_with(".html")) || (name.size() > 4 && name.ends_with(".htm"));
}

velk::Expected<std::string, std::string> read_web_template(const std::filesystem::path& path) {
  ReadFile in(path);
  if (in.fd() < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::string text;
  char buffer[65536];
  // One byte past the limit is enough to tell a template that is too large.
  while (text.size() <= template_byte_limit) {
    const std::size_t want = std::min<std::size_t>(sizeof buffer, template_byte_limit + 1 - text.size());
    const ssize_t n = ::read(in.fd(), buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (text.size() > template_byte_limit)
    return std::unexpected(
        fmt::format("it is more than {0} KB, and a template is at most {0} KB", template_byte_limit / 1024));
  if (auto bad = first_bad_utf8(text)) {
    return std::unexpected(fmt::format("it is not UTF-8 text: the bytes from offset {} are not UTF-8", *bad));
  }
  return text;
}

velk::Expected<SavedWebPage, WebPageRefusal> save_web_page_file(const WebPage& page,
                                                                const std::optional<std::string>& template_path,
                                                                const std::string& target, const WebPagesFile& file,
                                                                const AddedLinkKinds& added, const WebPageKey& key,
                                                                const JournalNote& journal) {
  if (!is_web_page_path(target)) return std::unexpected(refuse_not_html(target));
  if (!web_page_granted(file, key, target)) return std::unexpected(refuse_not_chosen(target));

  std::string html;
  std::string_view asked = template_path ? trim_white_space(*template_path) : std::string_view();
  if (!asked.empty()) {
    std::optional<std::string> used = template_to_use(file, key, asked);
    if (!used) return std::unexpected(refuse_template_not_chosen(std::string(asked)));
    auto text = read_web_template(json::path_of_text(*used));
    if (!text) return std::unexpected(refuse_template_unreadable(*used, text.error()));
    auto rendered = render_web_page(page, std::move(*text), added);
    if (!rendered) return std::unexpected(refuse_template(*used, rendered.error()));
    html = std::move(*rendered);
  } else {
    html = write_default_page(page, added);
  }

  // The target is the page's text of the path (core/json/path_text.hpp); the file is at its bytes.
  const std::filesystem::path written_at = json::path_of_text(target);
  if (auto written = write_beside_and_move(written_at, "html.part", html); !written)
    return std::unexpected(refuse_write_failed(target, written.error()));
  remember_saved_web_page(file, key, target, journal);
  return SavedWebPage{written_at, html.size()};
}

}  // namespace velk::app

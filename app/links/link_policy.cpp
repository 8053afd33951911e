// The link policy, the kinds file and opening a link.
#include "app/links/link_policy.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "app/app_data/app_data_file.hpp"
#include "app/app_data/app_data_lock.hpp"
#include "app/app_data/desktop_files.hpp"
#include "app/text_trim.hpp"
#include "core/formula/letter_case.hpp"
#include "core/json/hex_digit.hpp"
#include "core/json/writer.hpp"

namespace velk::app {
namespace {

const std::array<std::string_view, 53> program_file_types{"exe",        "com",         "bat",
                                                          "cmd",        "msi",         "msp",
                                                          "scr",        "pif",         "ps1",
                                                          "psm1",       "vbs",         "vbe",
                                                          "js",         "jse",         "wsf",
                                                          "wsh",        "hta",         "cpl",
                                                          "reg",        "lnk",         "app",
                                                          "sh",         "run",         "appimage",
                                                          "jar",        "jnlp",        "command",
                                                          "tool",       "workflow",    "pkg",
                                                          "mpkg",       "msc",         "chm",
                                                          "hlp",        "url",         "website",
                                                          "appref-ms",  "application", "settingcontent-ms",
                                                          "library-ms", "search-ms",   "scf",
                                                          "inf",        "diagcab",     "msix",
                                                          "msixbundle", "appx",        "appinstaller",
                                                          "xll",        "gadget",      "py",
                                                          "pyw",        "desktop"};

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && core::formula::ascii_lower(text.substr(0, prefix.size())) == prefix;
}

// The RAII owner of GLib's allocations.
struct GFreeText {
  gchar* text;
  ~GFreeText() { g_free(text); }
};

bool gio_calls_executable(const std::filesystem::path& path, const std::string& head) {
  gboolean uncertain = FALSE;
  GFreeText type{
      g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head.data()), head.size(), &uncertain)};
  if (type.text == nullptr) return false;
  for (const char* program : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                              "application/x-desktop", "application/x-msdownload"}) {
    if (g_content_type_is_a(type.text, program)) return true;
  }
  // GIO calls every text file executable (it could be a script); the checks above catch scripts.
  return g_content_type_can_be_executable(type.text) && !g_content_type_is_a(type.text, "text/plain");
}

}  // namespace

LinkVerdict classify_link(std::string_view address, const std::vector<std::string>& added) {
  std::string_view t = trim_white_space(address);
  std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || !is_well_formed_link_kind(t.substr(0, colon)))
    return link_verdict::NotAnAddress{};
  std::string kind = core::formula::ascii_lower(t.substr(0, colon));
  if (lists_kind(never_link_kinds(), kind)) return link_verdict::NeverOpened{kind};
  if (kind == "tel" || kind == "http" || kind == "https" || kind == "mailto") return link_verdict::Open{};
  if (kind == "file") return link_verdict::File{};
  if (kind == "velk") return link_verdict::Itself{};
  for (const std::string& other : added)
    if (core::formula::ascii_lower(other) == kind) return link_verdict::Open{};
  return link_verdict::NotAdded{kind};
}

bool is_program_file(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name != ".." &&
      std::find(program_file_types.begin(), program_file_types.end(),
                core::formula::ascii_lower(name.substr(dot + 1))) != program_file_types.end())
    return true;
  struct ::stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
  std::string head(4096, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  if (head.starts_with("#!") || head.starts_with("[Desktop Entry]")) return true;
  return gio_calls_executable(path, head);
}

std::string link_refusal_text(const LinkVerdict& verdict, std::string_view address) {
  std::string u(trim_white_space(address));
  if (const auto* never = std::get_if<link_verdict::NeverOpened>(&verdict))
    return u + " is not opened: " + never->kind +
           " links are never opened from a record, because they can run something or read what is on this computer";
  if (const auto* not_added = std::get_if<link_verdict::NotAdded>(&verdict))
    return u + " is a " + not_added->kind + " link, which this computer does not open — add " + not_added->kind +
           " under Settings › Links to open it";
  if (std::holds_alternative<link_verdict::Itself>(verdict))
    return u + " is a link to Velkora itself, which the window follows rather than handing to another program";
  return u +
         " is not an address that can be opened — a link starts with https://, http://, mailto:, tel:, "
         "file:/// or a kind of link added under Settings › Links";
}

velk::Expected<void, std::string> check_new_link_kind(std::string_view name, const std::vector<std::string>& added) {
  std::string_view n = trim_white_space(name);
  while (n.ends_with("//")) n.remove_suffix(2);
  while (n.ends_with(":")) n.remove_suffix(1);
  if (!is_well_formed_link_kind(n))
    return std::unexpected("'" + std::string(n) +
                           "' is not the name of a kind of link: it starts with a letter and holds only letters, "
                           "digits, +, - and .");
  std::string k = core::formula::ascii_lower(n);
  if (lists_kind(never_link_kinds(), k))
    return std::unexpected(
        k + " links are never opened from a record: they can run something or read what is on this computer");
  if (lists_kind(built_in_link_kinds(), k)) return std::unexpected(k + " links are always opened");
  if (lists_kind(added, k)) return std::unexpected(k + " links are already opened");
  if (added.size() >= 40)
    return std::unexpected(std::string("this computer already opens the most kinds of link it can add, 40"));
  return {};
}

std::vector<std::string> read_link_kinds_file(const std::filesystem::path& file) {
  return read_stored_link_kinds(file).added;
}

velk::Expected<void, std::string> write_link_kinds_file(const std::filesystem::path& file,
                                                        const std::vector<std::string>& added) {
  return write_stored_link_kinds(file, StoredLinkKinds{added});
}

LinkKinds link_kinds_of(const LinkKindsFile& file) {
  return link_kinds_table(StoredLinkKinds{read_link_kinds_file(file.path)});
}

velk::Expected<LinkKinds, std::string> add_link_kind_entry(const LinkKindsFile& file, std::string_view name,
                                                           const JournalNote& journal) {
  AppDataLock lock(file.path);
  std::vector<std::string> stored = read_link_kinds_file(file.path);
  auto checked = check_new_link_kind(name, link_kinds_table(StoredLinkKinds{stored}).added);
  if (!checked) return std::unexpected(checked.error());
  std::string_view n = trim_white_space(name);
  while (n.ends_with("//")) n.remove_suffix(2);
  while (n.ends_with(":")) n.remove_suffix(1);
  stored.push_back(core::formula::ascii_lower(n));
  if (auto written = write_link_kinds_file(file.path, stored); !written) {
    journal(written.error());
    return std::unexpected(written.error());
  }
  return link_kinds_of(file);
}

velk::Expected<LinkKinds, std::string> remove_link_kind_entry(const LinkKindsFile& file, std::string_view name,
                                                              const JournalNote& journal) {
  AppDataLock lock(file.path);
  std::string k = plain_link_kind(name);
  std::vector<std::string> kept;
  for (std::string& entry : read_link_kinds_file(file.path))
    if (plain_link_kind(entry) != k) kept.push_back(std::move(entry));
  if (auto written = write_link_kinds_file(file.path, kept); !written) {
    journal(written.error());
    return std::unexpected(written.error());
  }
  return link_kinds_of(file);
}

velk::Expected<std::filesystem::path, std::string> file_url_path(std::string_view url) {
  std::string u(trim_white_space(url));
  std::string malformed = u + " is not a well-formed file address";
  if (!starts_with_no_case(u, "file:")) return std::unexpected(malformed);
  std::string_view rest = std::string_view(u).substr(5);
  rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
  std::string_view path = rest;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (!host.empty() && core::formula::ascii_lower(host) != "localhost")
      return std::unexpected(u + " names a file on another computer (" + std::string(host) +
                             "), which cannot be opened from here");
  }
  if (path.empty() || path.front() != '/') return std::unexpected(u + " is not a path on this computer");
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() + 0 && core::json::hex_value(path[i + 1]) >= 0 &&
        core::json::hex_value(path[i + 2]) >= 0) {
      decoded += static_cast<char>(core::json::hex_value(path[i + 1]) * 16 + core::json::hex_value(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  if (decoded.find('\0') != std::string::npos) return std::unexpected(u + " is not a path on this computer");
  return std::filesystem::path(decoded);
}

velk::Expected<void, std::string> open_link(std::string_view url, const std::vector<std::string>& added,
                                            const SystemOpener& opener, const JournalNote& journal) {
  std::string u(trim_white_space(url));
  LinkVerdict verdict = classify_link(u, added);
  if (std::holds_alternative<link_verdict::Open>(verdict)) {
    journal("opened link " + u);
    return opener.open_url(u);
  }
  if (!std::holds_alternative<link_verdict::File>(verdict)) return std::unexpected(link_refusal_text(verdict, u));
  auto path = file_url_path(u);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(*path, ec);
  if (ec || !std::filesystem::exists(status)) return std::unexpected("there is no file at " + path->string());
  // A link worked out from record data may name a folder, a device or a pipe: only a document is handed over.
  if (!std::filesystem::is_regular_file(status))
    return std::unexpected(path->string() + " is not a document, and a link in a record opens documents only");
  if (is_program_file(*path))
    return std::unexpected(path->string() + " is a program, and a link in a record opens documents, not programs");
  journal("opened file " + path->string());
  return opener.open_file(*path);
}

}  // namespace velk::app

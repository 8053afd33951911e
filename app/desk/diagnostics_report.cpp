// The diagnostics report, line by line.
#include "app/desk/diagnostics_report.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <fmt/format.h>

#include "app/app_data/app_data_file.hpp"
#include "app/update/update_check.hpp"
#include "core/db/sqlite/clock.hpp"
#include "core/json/well_formed_utf8.hpp"

namespace velk::app {
namespace {

// A value from outside that goes on one line of the report: valid UTF-8 without control
// characters, so it cannot break or forge the lines around it.
std::optional<std::string> line_text(const char* value) {
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  if (!core::json::valid_utf8(text)) return std::nullopt;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return std::string(text);
}

}  // namespace

std::string localtime_finding(const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink(link, ec);
  if (!ec) return "/etc/localtime \u2192 " + target.string();
  if (!std::filesystem::exists(std::filesystem::symlink_status(link, ec))) return "no /etc/localtime";
  return "/etc/localtime is a file, not a link";
}

namespace {

// Days since 1970-01-01 of a civil date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A run of decimal digits, and nothing else, as a number.
std::optional<std::int64_t> digits_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc{} || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

// "YYYY-MM-DD HH:MM", seconds and anything after them not read, as minutes since 1970; the
// year may carry one sign.
std::optional<std::int64_t> minutes_of(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view date = text.substr(0, space);
  const std::string_view time = text.substr(space + 1);
  bool negative = false;
  if (!date.empty() && (date.front() == '+' || date.front() == '-')) {
    negative = date.front() == '-';
    date.remove_prefix(1);
  }
  const std::size_t first = date.find('-');
  const std::size_t second = first == std::string_view::npos ? first : date.find('-', first + 1);
  const std::size_t colon = time.find(':');
  if (second == std::string_view::npos || colon == std::string_view::npos) return std::nullopt;
  const std::size_t after_minutes = time.find(':', colon + 1);
  const auto y = digits_value(date.substr(0, first));
  const auto mo = digits_value(date.substr(first + 1, second - first - 1));
  const auto d = digits_value(date.substr(second + 1));
  const auto h = digits_value(time.substr(0, colon));
  const auto mi = digits_value(time.substr(
      colon + 1, after_minutes == std::string_view::npos ? std::string_view::npos : after_minutes - colon - 1));
  if (!y || !mo || !d || !h || !mi) return std::nullopt;
  // Far past any clock's reach; it keeps the arithmetic below inside 64 bits.
  constexpr std::int64_t most = 100000000;
  if (*y > most || *mo > most || *d > most || *h > most || *mi > most) return std::nullopt;
  return days_from_civil(negative ? -*y : *y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 1440 + *h * 60 +
         *mi;
}

void line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

}  // namespace

std::string utc_offset_text(std::int64_t minutes) {
  const std::uint64_t magnitude =
      minutes < 0 ? static_cast<std::uint64_t>(-(minutes + 1)) + 1 : static_cast<std::uint64_t>(minutes);
  return fmt::format("UTC{}{:02}:{:02}", minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::optional<std::int64_t> local_offset_minutes(std::string_view local, std::string_view utc) {
  auto l = minutes_of(local);
  auto u = minutes_of(utc);
  if (!l || !u) return std::nullopt;
  const std::int64_t difference = *l - *u;
  // The two clocks are read a moment apart; the offset is a multiple of 15 minutes anyway.
  const std::int64_t rounded = (difference >= 0 ? difference + 7 : difference - 7) / 15 * 15;
  return rounded;
}

ProgramClock read_program_clock() {
  ProgramClock program{line_text(std::getenv("TZ")), localtime_finding("/etc/localtime"), std::nullopt};
  if (auto clock = core::db::database_clock()) program.sqlite = std::move(*clock);
  return program;
}

std::string time_zone_lines(const std::optional<WindowClock>& window, const ProgramClock& program) {
  std::string out;
  if (window) {
    line(out, fmt::format("Time zone, as the window sees it: {}, {}", window->zone.empty() ? "(no name)" : window->zone,
                          utc_offset_text(window->offset_minutes)));
  } else {
    line(out, "Time zone, as the window sees it: not said");
  }
  std::optional<std::int64_t> offset;
  if (program.sqlite) offset = local_offset_minutes(program.sqlite->local, program.sqlite->utc);
  const std::string offset_text = offset ? utc_offset_text(*offset) : std::string("could not be read");
  std::string sqlite_finding;
  if (program.sqlite)
    sqlite_finding = fmt::format(", SQLite's local time {} against UTC {}", program.sqlite->local, program.sqlite->utc);
  line(out,
       fmt::format("Time zone, as the app sees it: {}, {}, {}{}", offset_text,
                   program.tz ? "TZ=" + *program.tz : std::string("TZ not set"), program.localtime, sqlite_finding));
  if (window && offset && window->offset_minutes != *offset) {
    line(out, fmt::format("The window and the app disagree about the time zone ({} against {}): a new record takes the "
                          "window's time; a record made without a new row, such as an import, takes the app's.",
                          utc_offset_text(window->offset_minutes), offset_text));
  }
  return out;
}

std::string diagnostics_title_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return "";
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0) return "";
  const long offset = local.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  return fmt::format("{} {}{:02}:{:02}", stamp, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::uint64_t database_file_size(const std::filesystem::path& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

std::string write_diagnostics(const DiagnosticsInputs& in) {
  std::string out;
  line(out, "Velkora diagnostics \u2014 " + in.title_time);
  line(out, "");
  line(out,
       "What this file contains: the version, the operating system, the time zone, the open database's location, "
       "format and size (not its records), whether the database is shared, and the last few hundred things this "
       "program did or was refused, in any of its windows. A refusal is quoted as it was shown, so it may name a "
       "field and the value that was refused. Nothing else typed into any record is here.");
  line(out, "");
  line(out, "Version: " + in.version);
  line(out, "Platform: " + in.platform);
  out += time_zone_lines(in.clock, in.program_clock);
  line(out, "Signed in here as: " + in.desk.caller);
  if (const auto* local = std::get_if<LocalDatabaseView>(&in.desk.database)) {
    line(out, fmt::format("Database: {} ({} bytes), format {}, {} tables", local->path.string(), local->size_bytes,
                          local->format, local->tables));
    line(out, "Name: " + local->name.value_or("(none)"));
    if (!local->backups) {
      line(out, "Backups: not running");
    } else {
      const BackupsView& b = *local->backups;
      line(out, fmt::format("Backups: {} kept, latest {}, {} failures{}", b.snapshots, b.latest.value_or("none"),
                            b.failures, b.last_failure ? ", last: " + *b.last_failure : std::string()));
      // Said whatever the failure count, which a later run that finds nothing changed sets to 0.
      if (b.change_not_kept) line(out, "Backups: WARNING the newest changes are in no backup");
    }
  } else if (const auto* host = std::get_if<ConnectedView>(&in.desk.database)) {
    line(out, fmt::format("Database: '{}' on {} at {}, signed in as {}{}", host->database, host->server, host->address,
                          host->signed_in_as, host->lost ? " \u2014 connection lost" : ""));
  } else {
    line(out, "Database: none open");
  }
  if (in.desk.sharing && in.desk.sharing->address) {
    line(out, fmt::format("Sharing: on at {}, {} desks connected", *in.desk.sharing->address, in.desk.sharing->desks));
  } else if (in.desk.sharing) {
    // A computer with no route out still shares: desks that know its address reach it.
    line(out, fmt::format("Sharing: on, but this computer's address on the network could not be found, {} desks "
                          "connected",
                          in.desk.sharing->desks));
  } else {
    line(out, "Sharing: off");
  }
  if (in.desk.restored_from) line(out, "Restored at open from " + *in.desk.restored_from);
  line(out, "");
  line(out, "Journal (oldest first):");
  for (const std::string& entry : in.journal) line(out, entry);
  return out;
}

std::string platform_text(const std::optional<std::string>& os_release, bool in_flatpak, const EnvLookup& env) {
  std::vector<std::string> parts{"linux x86_64"};
#if !defined(__x86_64__)
#if defined(__aarch64__)
  parts[0] = "linux aarch64";
#else
  parts[0] = "linux unknown";
#endif
#endif
  if (os_release) {
    std::string_view rest = *os_release;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      std::string_view l = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      if (l.ends_with('\r')) l.remove_suffix(1);
      if (!l.starts_with("PRETTY_NAME=")) continue;
      l.remove_prefix(12);
      while (l.starts_with('"')) l.remove_prefix(1);
      while (l.ends_with('"')) l.remove_suffix(1);
      if (auto text = line_text(std::string(l).c_str()); text && !text->empty()) parts.push_back(*text);
      break;
    }
  }
  if (in_flatpak)
    parts.emplace_back("Flatpak");
  else if (env("SNAP") != nullptr && env("SNAP_NAME") != nullptr)
    parts.emplace_back("Snap");
  else if (env("APPIMAGE") != nullptr)
    parts.emplace_back("AppImage");
  // The session type as the desktop says it, else what the display variables tell.
  if (auto session = line_text(env("XDG_SESSION_TYPE")); session && !session->empty()) {
    parts.push_back(*session);
  } else if (auto wayland = line_text(env("WAYLAND_DISPLAY")); wayland && !wayland->empty()) {
    parts.emplace_back("wayland");
  } else if (auto x = line_text(env("DISPLAY")); x && !x->empty()) {
    parts.emplace_back("x11");
  }
  std::string text;
  for (const std::string& p : parts) {
    if (!text.empty()) text += ", ";
    text += p;
  }
  return text;
}

std::string platform_text() {
  return platform_text(read_app_data_file("/etc/os-release"), running_in_flatpak(),
                       [](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace velk::app

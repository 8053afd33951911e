// Release versions of the update check: reading them and telling whether one is newer.
#include "app/update/update_version.hpp"

#include <charconv>
#include <tuple>

#include "app/text_trim.hpp"

namespace velk::app {
namespace {

std::optional<std::uint64_t> read_number(std::string_view run) {
  if (run.empty()) return std::nullopt;
  for (char c : run) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), n);
  if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
  return n;
}

bool is_numeric_identifier(std::string_view id) {
  return !id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos;
}

// Pre-release precedence: identifiers separated by "." compare in turn, digits-only ones as
// numbers (of any length) and below the others, the rest in ASCII order; when all shared ones
// are equal, the label with more identifiers is greater.
int compare_labels(std::string_view a, std::string_view b) {
  while (true) {
    const std::size_t da = a.find('.');
    const std::size_t db = b.find('.');
    std::string_view ia = a.substr(0, da);
    std::string_view ib = b.substr(0, db);
    const bool na = is_numeric_identifier(ia);
    const bool nb = is_numeric_identifier(ib);
    int order = 0;
    if (na && nb) {
      ia.remove_prefix(std::min(ia.find_first_not_of('0'), ia.size()));
      ib.remove_prefix(std::min(ib.find_first_not_of('0'), ib.size()));
      order = ia.size() != ib.size() ? (ia.size() < ib.size() ? -1 : 1) : ia.compare(ib);
    } else if (na != nb) {
      order = na ? -1 : 1;
    } else {
      order = ia.compare(ib);
    }
    if (order != 0) return order < 0 ? -1 : 1;
    if (da == std::string_view::npos || db == std::string_view::npos) {
      if (da == db) return 0;
      return da == std::string_view::npos ? -1 : 1;
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

std::optional<ReleaseVersion> read_release_version(std::string_view text) {
  text = trim_white_space(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  std::size_t core_end = text.find_first_of("-+");
  std::string_view core = text.substr(0, core_end);
  ReleaseVersion version;
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto number = read_number(core.substr(0, dot));
    if (!number) return std::nullopt;
    *parts[i] = *number;
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  std::size_t plus = text.find('+');
  std::size_t minus = text.find('-');
  if (minus != std::string_view::npos && (plus == std::string_view::npos || minus < plus)) {
    std::string_view label =
        text.substr(minus + 1, plus == std::string_view::npos ? std::string_view::npos : plus - minus - 1);
    if (!label.empty()) version.label = std::string(label);
  }
  return version;
}

bool is_newer_release(std::string_view offered, std::string_view own) {
  auto a = read_release_version(offered);
  auto b = read_release_version(own);
  if (!a || !b) return false;
  auto na = std::tie(a->major, a->minor, a->patch);
  auto nb = std::tie(b->major, b->minor, b->patch);
  if (!a->label && !b->label) return na > nb;
  if (!a->label) return na >= nb;
  if (!b->label) return false;
  if (na != nb) return na > nb;
  return compare_labels(*a->label, *b->label) > 0;
}

}  // namespace velk::app

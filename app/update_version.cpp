// Release versions of the update check: reading them and telling whether one is newer.
#include "app/update_version.hpp"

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
    std::string_view label = text.substr(minus + 1, plus == std::string_view::npos ? std::string_view::npos : plus - minus - 1);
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
  // Byte order; of two labels where one begins with the other, the longer is greater.
  return *a->label > *b->label;
}

}  // namespace velk::app

// The share-on-open setting: written and compared by one rule for paths and the computer's name.
#include "core/engine/share_setting.hpp"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/db/meta.hpp"

namespace velk::core {
namespace {

constexpr std::string_view at_key = "share_on_open_at";
constexpr std::string_view on_key = "share_on_open_on";

std::string computer_name() {
  std::array<char, 256> buf{};
  if (gethostname(buf.data(), buf.size() - 1) != 0) return {};
  return std::string(buf.data());
}

// The canonical form, or the path as given when it cannot be made canonical.
std::filesystem::path canonical_or_given(const std::filesystem::path& p) {
  std::error_code ec;
  auto c = std::filesystem::canonical(p, ec);
  return ec ? p : c;
}

}  // namespace

bool share_on_open_setting(const Database& db) {
  auto at = meta_value(db.connection, at_key);
  auto on = meta_value(db.connection, on_key);
  if (!at || !on || !*at || !*on) return false;
  if (**on != computer_name()) return false;
  // Component by component, which is also how two canonical paths compare.
  return canonical_or_given(std::filesystem::path(**at)) == canonical_or_given(db.path);
}

std::expected<void, CoreError> set_share_on_open_setting(const Database& db, bool on) {
  if (!on) {
    auto done = db.connection.run("DELETE FROM _sys_meta WHERE key IN (?1, ?2)", at_key, on_key);
    if (!done) return std::unexpected(CoreError(done.error()));
    return {};
  }
  if (auto a = set_meta_value(db.connection, at_key, canonical_or_given(db.path).string()); !a) return a;
  return set_meta_value(db.connection, on_key, computer_name());
}

}  // namespace velk::core

// Share-on-open: a database may ask to be shared as soon as it is opened, in this place on this
// computer only, so a copy taken elsewhere never starts sharing by itself.
#include "core/db/places/share_on_open.hpp"

#include <unistd.h>

#include <array>
#include <climits>

#include "core/db/system_tables/meta.hpp"
#include "core/json/path_text.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::db {
namespace {

std::optional<std::filesystem::path> canonical_of(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

std::filesystem::path place_of(const Database& db) { return canonical_of(db.path).value_or(db.path); }

}  // namespace

bool same_path_text(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto i = a.begin();
  auto j = b.begin();
  const auto skip_empty = [](auto& it, const std::filesystem::path& p) {
    while (it != p.end() && it->empty()) ++it;
  };
  for (;;) {
    skip_empty(i, a);
    skip_empty(j, b);
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (*i != *j) return false;
    ++i;
    ++j;
  }
}

std::string computer_name_from(std::string_view reported) { return lower_text(trim_white_space(lossy_utf8(reported))); }

std::string this_computer_name() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return computer_name_from(name.data());
}

bool share_on_open_setting(const Database& db) {
  auto stored_at = meta_value(db.connection, "share_on_open_at");
  if (!stored_at || !*stored_at) return false;
  const std::filesystem::path stored(json::path_of_text(**stored_at));
  const auto stored_canonical = canonical_of(stored);
  const auto own_canonical = canonical_of(db.path);
  const bool same = stored_canonical && own_canonical ? same_path_text(*stored_canonical, *own_canonical)
                                                      : same_path_text(stored, db.path);
  if (!same) return false;
  auto stored_on = meta_value(db.connection, "share_on_open_on");
  if (!stored_on || !*stored_on) return false;
  return **stored_on == this_computer_name();
}

velk::Expected<void, CoreError> store_share_on_open(const Database& db, bool on) {
  if (on) {
    if (auto done = set_meta_value(db.connection, "share_on_open_at", json::path_text(place_of(db).native())); !done) {
      return done;
    }
    return set_meta_value(db.connection, "share_on_open_on", this_computer_name());
  }
  auto done = db.connection.run("DELETE FROM _sys_meta WHERE key IN (?1, ?2)", "share_on_open_at", "share_on_open_on");
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace velk::core::db

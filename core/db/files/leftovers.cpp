// What a run of this program that was killed while making a file leaves beside a database.
#include "core/db/files/leftovers.hpp"

#include <system_error>

#include "core/db/formats/migrations.hpp"

namespace velk::core::db {
namespace {

constexpr std::size_t work_digits = 16;

bool lower_hex(std::string_view text) {
  if (text.size() != work_digits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The migration copy this name's work file would become: ".<stem>.vN.backup.vlk.part-…".
bool is_migration_work_name(std::string_view name, const std::filesystem::path& database) {
  constexpr std::string_view part = ".part-";
  const std::size_t mark = name.rfind(part);
  if (mark == std::string_view::npos || !name.starts_with('.')) return false;
  const std::string copy(name.substr(1, mark - 1));
  const std::filesystem::path copy_path = database.parent_path() / copy;
  if (!parse_migration_copy_name(copy_path)) return false;
  // The copy must be one of this database's, not of another file in the same folder.
  const std::string stem = database.stem().native();
  if (!copy.starts_with(stem + ".v")) return false;
  const std::string digits = copy.substr(stem.size() + 2, copy.size() - stem.size() - 2 - 11);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return is_work_name(name, copy, "part");
}

}  // namespace

bool is_work_name(std::string_view name, std::string_view base, std::string_view purpose) {
  const std::string start = "." + std::string(base) + "." + std::string(purpose) + "-";
  if (!name.starts_with(start)) return false;
  std::string_view rest = name.substr(start.size());
  for (std::string_view side : {"-journal", "-wal", "-shm"}) {
    if (rest.ends_with(side)) {
      rest.remove_suffix(side.size());
      break;
    }
  }
  return lower_hex(rest);
}

std::vector<std::filesystem::path> remove_killed_work_files(const std::filesystem::path& database) {
  std::vector<std::filesystem::path> removed;
  const std::filesystem::path folder = database.has_parent_path() ? database.parent_path() : ".";
  const std::string base = database.filename().native();
  if (base.empty()) return removed;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return removed;
  // Bounded: a folder of many thousand files is looked through once and no further.
  for (std::size_t seen = 0; it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    if (!name.starts_with('.')) continue;
    if (!is_work_name(name, base, "creating") && !is_migration_work_name(name, database)) continue;
    std::error_code type_ec;
    // Never a folder, nor a link someone put there (nor what it points to).
    if (!std::filesystem::is_regular_file(it->symlink_status(type_ec))) continue;
    std::error_code gone;
    if (std::filesystem::remove(it->path(), gone)) removed.push_back(it->path());
  }
  return removed;
}

}  // namespace velk::core::db

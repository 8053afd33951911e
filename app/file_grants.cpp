// The files granted by the person's dialog choices.
#include "app/file_grants.hpp"

namespace velk::app {

void FileGrants::Set::add(std::string path) {
  std::lock_guard lock(mutex);
  paths.insert(std::move(path));
}

void FileGrants::Set::replace(std::set<std::string, std::less<>> fresh) {
  std::lock_guard lock(mutex);
  paths = std::move(fresh);
}

bool FileGrants::Set::holds(std::string_view path) const {
  std::lock_guard lock(mutex);
  return paths.find(path) != paths.end();
}

bool FileGrants::Set::take(std::string_view path) {
  std::lock_guard lock(mutex);
  const auto found = paths.find(path);
  if (found == paths.end()) return false;
  paths.erase(found);
  return true;
}

void FileGrants::grant_write(std::string path) { save_targets_.add(std::move(path)); }
bool FileGrants::may_write(std::string_view path) { return save_targets_.take(path); }
void FileGrants::grant_read_text_file(std::string path) { templates_to_open_.add(std::move(path)); }
bool FileGrants::may_read_text_file(std::string_view path) { return templates_to_open_.take(path); }
void FileGrants::grant_import(std::string path) { import_sources_.replace({std::move(path)}); }
void FileGrants::grant_import_files(std::vector<std::string> paths) {
  import_sources_.replace({std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end())});
}
bool FileGrants::may_import(std::string_view path) const { return import_sources_.holds(path); }
void FileGrants::grant_open(std::string path) { databases_to_open_.add(std::move(path)); }
bool FileGrants::may_open(std::string_view path) const { return databases_to_open_.holds(path); }
void FileGrants::grant_message_folder(std::string folder) { message_folders_.add(std::move(folder)); }
bool FileGrants::may_read_message_folder(std::string_view folder) const { return message_folders_.holds(folder); }

std::string ungranted_path_message(std::string_view path) {
  return std::string(path) + " was not chosen in a file dialog, so it is not written or read";
}

}  // namespace velk::app

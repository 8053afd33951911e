// The files the person chose in a native dialog during this run: the only ones the page may name.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velk::app {

// Each set is compared byte for byte: the page must hand back the very text the dialog answered.
class FileGrants {
 public:
  // A pick of a file to write, or of a template to read, is good for one use: the check that
  // allows it takes the grant away.
  void grant_write(std::string path);
  bool may_write(std::string_view path);
  void grant_read_text_file(std::string path);
  bool may_read_text_file(std::string_view path);
  // Each import choice replaces the previous one.
  void grant_import(std::string path);
  void grant_import_files(std::vector<std::string> paths);
  bool may_import(std::string_view path) const;
  // A database chosen to open, named at start, handed over by a second start or opened already in
  // this run may be opened again for the rest of the run.
  void grant_open(std::string path);
  bool may_open(std::string_view path) const;
  void grant_message_folder(std::string folder);
  bool may_read_message_folder(std::string_view folder) const;

 private:
  struct Set {
    mutable std::mutex mutex;
    std::set<std::string, std::less<>> paths;
    void add(std::string path);
    void replace(std::set<std::string, std::less<>> paths);
    bool holds(std::string_view path) const;
    bool take(std::string_view path);
  };
  Set save_targets_;
  Set templates_to_open_;
  Set import_sources_;
  Set message_folders_;
  Set databases_to_open_;
};

// "<path> was not chosen in a file dialog, so it is not written or read".
std::string ungranted_path_message(std::string_view path);

}  // namespace velk::app

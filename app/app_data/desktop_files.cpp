// The application-data files of the desktop and the restore marker.
#include "app/app_data/desktop_files.hpp"

#include <fstream>

#include "app/app_data/app_data_file.hpp"

namespace velk::app {
namespace {

template <class T>
T read_leniently(const std::filesystem::path& file) {
  auto text = read_app_data_file(file);
  if (!text) return T{};
  auto record = json::from_text<T>(*text);
  return record ? std::move(*record) : T{};
}

template <class T>
velk::Expected<void, std::string> write_indented(const std::filesystem::path& file, std::string_view temp_extension,
                                                 const T& record) {
  std::string text;
  if (auto written = json::write_indented_text(record, text); !written) return std::unexpected(written.error().text());
  return replace_app_data_file(file, temp_extension, text);
}

}  // namespace

std::vector<RecentDatabase> read_recent_file(const std::filesystem::path& file) {
  return read_leniently<std::vector<RecentDatabase>>(file);
}

StoredLinkKinds read_stored_link_kinds(const std::filesystem::path& file) {
  return read_leniently<StoredLinkKinds>(file);
}

Remembered read_remembered(const std::filesystem::path& file) { return read_leniently<Remembered>(file); }

velk::Expected<void, std::string> write_recent_file(const std::filesystem::path& file,
                                                    const std::vector<RecentDatabase>& list) {
  return write_indented(file, "json.tmp", list);
}

velk::Expected<void, std::string> write_stored_link_kinds(const std::filesystem::path& file,
                                                          const StoredLinkKinds& kinds) {
  return write_indented(file, "json.part", kinds);
}

velk::Expected<void, std::string> write_remembered(const std::filesystem::path& file, const Remembered& remembered) {
  return write_indented(file, "json.part", remembered);
}

}  // namespace velk::app

// The private folder into which the originals of filed messages are written to be opened with the
// system: made with mkdtemp (0700) under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp; each file
// created new (0600), never through a link.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/mail/text/base64.hpp"

namespace velk::app {

inline constexpr std::string_view originals_folder_prefix = "Velkora originals ";

// Where originals folders are made and where a start looks for old ones.
std::filesystem::path originals_base_folder();

// The file name an original is written under: its name made safe (each slash, backslash, control
// and reserved character "_", no leading or trailing dot or blank, at most 120 bytes, "_" before a
// device name), with ".msg" for a compound file and ".eml" otherwise.
std::string temp_original_name(std::string_view name, const core::mail::ByteList& bytes);

class OriginalsFolder {
 public:
  explicit OriginalsFolder(std::filesystem::path base) : base_(std::move(base)) {}
  OriginalsFolder(const OriginalsFolder&) = delete;
  OriginalsFolder& operator=(const OriginalsFolder&) = delete;
  // The run's folder goes with everything in it when the program ends.
  ~OriginalsFolder();

  // Empties the slot and removes the folder it held with everything in it; failures are ignored.
  // A later write makes a new folder.
  void remove_originals_folder();

  // Writes the original as a new file, "stem (n).ext" for n from 2 to 100 when the name is taken;
  // answers the file's path, or the reason it could not be written.
  velk::Expected<std::filesystem::path, std::string> write(std::string_view name, const core::mail::ByteList& bytes);

 private:
  // The folder of this run, made on first use and again when it has gone (the one given up is
  // removed); held only while chosen.
  velk::Expected<std::filesystem::path, std::string> folder();

  const std::filesystem::path base_;
  std::mutex lock_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace velk::app

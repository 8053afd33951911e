// A chosen folder of saved mail files: its listing, and reading one listed file without following
// a link out of it.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/expected.hpp"
#include "core/mail/text/base64.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::app {

// Not empty, no "/", "\" or ":", not "." or "..", no C0 or C1 control character.
bool is_plain_file_name(std::string_view name);
// Ends in ".eml" or ".msg" in any mix of cases (".eml" alone counts).
bool has_mail_file_ending(std::string_view name);

// The regular files directly in the folder whose names are plain and end as mail files, by name
// lower-cased and then exact bytes; every other entry counts in `others`. The folder and the names
// are the page's text of their bytes (core/json/path_text.hpp). A folder that cannot be
// read fails with "messages.folderUnreadable".
velk::Expected<core::mail::MessageFolderListing, core::value::CommandError> list_message_folder(
    const std::filesystem::path& folder);

// The bytes of one file of the folder, named as its listing named it, opened relative to the
// folder and never through a link.
// A name that is not a plain mail-file name, or a file that is not there, is not regular or cannot
// be read, is refused with "messages.fileUnreadable"; one past the mail files' limit with "mail.tooLarge".
// The whole file is read, to its end when it grew after it was listed or opened.
velk::Expected<core::mail::ByteList, core::value::CommandError> read_folder_file(const std::filesystem::path& folder,
                                                                                 std::string_view listed);

// The bytes of an open mail file from where it stands to its end, whatever size was measured when
// it was opened; past the mail files' limit it is refused with "mail.tooLarge".
velk::Expected<core::mail::ByteList, core::value::CommandError> read_mail_descriptor(int fd, std::uint64_t measured,
                                                                                     std::string_view name);

}  // namespace velk::app

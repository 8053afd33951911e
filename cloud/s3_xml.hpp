// The XML documents of S3: listings, upload ids, error replies and the completion of an upload.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/backup/backup_settings.hpp"

namespace velk::cloud {

struct ListPage {
  std::vector<core::backup::StoredObject> objects;
  std::optional<std::string> next_token;  // set when the listing goes on
};

struct S3ErrorReply {
  std::string code;
  std::string message;
};

std::expected<ListPage, std::string> read_list_page(std::string_view xml);
std::expected<std::string, std::string> read_upload_id(std::string_view xml);
// The code and message of an <Error> document; none for any other text.
std::optional<S3ErrorReply> read_error_reply(std::string_view xml);
// The CompleteMultipartUpload document of the parts' numbers and ETags.
std::string completion_document(const std::vector<std::pair<int, std::string>>& parts);

}  // namespace velk::cloud

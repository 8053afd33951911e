// The XML documents of S3: listings, upload ids, error replies and the completion of an upload.
// Servers that speak S3 differ in how they write their replies, so the reader looks for literal
// tags in the text and takes what it finds; it never fails on malformed XML.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/backup_settings.hpp"
#include "core/expected.hpp"

namespace velk::cloud {

// One page of a bucket listing.
struct BucketPage {
  std::vector<core::backup::StoredObject> objects;
  std::optional<std::string> next_token;  // set when the listing goes on
};

// One stored part of a multipart upload.
struct UploadedPart {
  std::uint32_t number = 0;  // counted from 1
  std::string etag;          // as the reply's header gave it, quotes included
};

// The code and message an error document carries, each absent when the reply has none.
struct ReplyErrorFields {
  std::optional<std::string> code;
  std::optional<std::string> message;
};

// The raw inner texts of every "<name>...</name>" in the text, in order, not decoded. A start tag
// with attributes or a prefix is not that element; an unterminated one ends the search.
std::vector<std::string_view> all_elements(std::string_view text, std::string_view name);
// The first such inner text with &lt; &gt; &quot; &apos; and &amp; turned back into characters.
std::optional<std::string> first_element(std::string_view text, std::string_view name);

velk::Expected<BucketPage, std::string> read_bucket_listing(std::string_view reply);
velk::Expected<std::string, std::string> read_upload_id(std::string_view reply);
ReplyErrorFields reply_error_fields(std::string_view reply);
// The reply trimmed and cut to its first 120 characters for an error text; "an empty reply" when nothing is left.
std::string reply_snippet(std::string_view reply);
// The CompleteMultipartUpload document of the parts, ordered by their numbers.
std::string completion_document(std::vector<UploadedPart> parts);

}  // namespace velk::cloud

// Reading and writing S3's XML documents with pugixml.
#include "cloud/s3_xml.hpp"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace velk::cloud {
namespace {

std::expected<pugi::xml_document, std::string> parse(std::string_view xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) return std::unexpected(std::string("the reply is not readable XML: ") + parsed.description());
  return doc;
}

}  // namespace

std::expected<ListPage, std::string> read_list_page(std::string_view xml) {
  auto doc = parse(xml);
  if (!doc) return std::unexpected(doc.error());
  const pugi::xml_node result = doc->child("ListBucketResult");
  if (!result) return std::unexpected(std::string("the reply is no bucket listing"));
  ListPage page;
  for (const pugi::xml_node contents : result.children("Contents")) {
    const std::string key = contents.child_value("Key");
    const std::string_view size_text = contents.child_value("Size");
    std::uint64_t size = 0;
    const auto [end, ec] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
    if (key.empty() || ec != std::errc() || end != size_text.data() + size_text.size()) {
      return std::unexpected(std::string("the listing holds an entry without a key or a size"));
    }
    page.objects.push_back({key, size});
  }
  if (std::string_view(result.child_value("IsTruncated")) == "true") {
    const std::string token = result.child_value("NextContinuationToken");
    // A listing that says it goes on but gives no way on would be read forever.
    if (token.empty()) return std::unexpected(std::string("the listing goes on but gives no continuation token"));
    page.next_token = token;
  }
  return page;
}

std::expected<std::string, std::string> read_upload_id(std::string_view xml) {
  auto doc = parse(xml);
  if (!doc) return std::unexpected(doc.error());
  const std::string id = doc->child("InitiateMultipartUploadResult").child_value("UploadId");
  if (id.empty()) return std::unexpected(std::string("the reply names no upload"));
  return id;
}

std::optional<S3ErrorReply> read_error_reply(std::string_view xml) {
  auto doc = parse(xml);
  if (!doc) return std::nullopt;
  const pugi::xml_node error = doc->child("Error");
  if (!error) return std::nullopt;
  return S3ErrorReply{error.child_value("Code"), error.child_value("Message")};
}

std::string completion_document(const std::vector<std::pair<int, std::string>>& parts) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("CompleteMultipartUpload");
  for (const auto& [number, etag] : parts) {
    pugi::xml_node part = root.append_child("Part");
    part.append_child("PartNumber").text().set(number);
    part.append_child("ETag").text().set(etag.c_str());
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

}  // namespace velk::cloud

// Reading and writing S3's XML documents by their literal tags.
#include "cloud/s3_xml.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/json/utf8_char.hpp"

namespace velk::cloud {
namespace {

constexpr std::size_t snippet_characters = 120;

// The literal start and end tags of an element name, searched for byte by byte.
struct Tags {
  struct Found {
    std::string_view inner;
    std::size_t after;  // just behind the end tag
  };
  explicit Tags(std::string_view name) : start(fmt::format("<{}>", name)), end(fmt::format("</{}>", name)) {}
  std::optional<Found> next(std::string_view text, std::size_t at) const {
    const std::size_t open = text.find(start, at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t inner = open + start.size();
    const std::size_t close = text.find(end, inner);
    if (close == std::string_view::npos) return std::nullopt;
    return Found{text.substr(inner, close - inner), close + end.size()};
  }
  std::string start;
  std::string end;
};

std::string_view trim_ascii_space(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto start = text.find_first_not_of(space);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(space) - start + 1);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// An unsigned decimal of at most 64 bits, one leading "+" allowed; anything else is 0.
std::uint64_t listed_size(std::optional<std::string> text) {
  if (!text) return 0;
  std::string_view digits = trim_ascii_space(*text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t size = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (size > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
    size = size * 10 + digit;
  }
  return size;
}

bool is_true(std::optional<std::string> text) {
  if (!text) return false;
  const std::string_view word = trim_ascii_space(*text);
  return word.size() == 4 && std::ranges::equal(word, std::string_view("true"), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}

// "{Code}: {Message}" when the reply carries a code, else what was expected and an excerpt.
std::string unexpected_reply(std::string_view reply, std::string_view expected) {
  const ReplyErrorFields fields = reply_error_fields(reply);
  if (!fields.code || fields.code->empty()) return fmt::format("expected {}; got {}", expected, reply_snippet(reply));
  return fmt::format("{}: {}", *fields.code, fields.message.value_or(""));
}

}  // namespace

std::vector<std::string_view> all_elements(std::string_view text, std::string_view name) {
  const Tags tags(name);
  std::vector<std::string_view> found;
  for (auto next = tags.next(text, 0); next; next = tags.next(text, next->after)) found.push_back(next->inner);
  return found;
}

std::optional<std::string> first_element(std::string_view text, std::string_view name) {
  const auto first = Tags(name).next(text, 0);
  if (!first) return std::nullopt;
  std::string value(first->inner);
  if (value.find('&') == std::string::npos) return value;
  // &amp; goes last, so an escaped entity such as &amp;lt; stays the text &lt;.
  replace_all(value, "&lt;", "<");
  replace_all(value, "&gt;", ">");
  replace_all(value, "&quot;", "\"");
  replace_all(value, "&apos;", "'");
  replace_all(value, "&amp;", "&");
  return value;
}

velk::Expected<BucketPage, std::string> read_bucket_listing(std::string_view reply) {
  if (reply.find("<ListBucketResult") == std::string_view::npos) {
    return std::unexpected(unexpected_reply(reply, "a bucket listing"));
  }
  BucketPage page;
  for (const std::string_view entry : all_elements(reply, "Contents")) {
    auto key = first_element(entry, "Key");
    if (!key) continue;
    page.objects.push_back({std::move(*key), listed_size(first_element(entry, "Size"))});
  }
  if (is_true(first_element(reply, "IsTruncated"))) page.next_token = first_element(reply, "NextContinuationToken");
  return page;
}

velk::Expected<std::string, std::string> read_upload_id(std::string_view reply) {
  if (const auto id = first_element(reply, "UploadId")) {
    const std::string_view trimmed = trim_ascii_space(*id);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::unexpected(unexpected_reply(reply, "an upload id"));
}

ReplyErrorFields reply_error_fields(std::string_view reply) {
  return {first_element(reply, "Code"), first_element(reply, "Message")};
}

std::string reply_snippet(std::string_view reply) {
  const std::string_view trimmed = trim_ascii_space(reply);
  if (trimmed.empty()) return "an empty reply";
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < snippet_characters && end < trimmed.size(); ++taken) {
    end += core::json::decode_utf8(trimmed, end).length;
  }
  return std::string(trimmed.substr(0, end));
}

std::string completion_document(std::vector<UploadedPart> parts) {
  std::ranges::stable_sort(parts, {}, &UploadedPart::number);
  std::string out = "<CompleteMultipartUpload>";
  for (UploadedPart& part : parts) {
    // Quotes stay as they came: an ETag is sent back exactly as received.
    replace_all(part.etag, "&", "&amp;");
    replace_all(part.etag, "<", "&lt;");
    replace_all(part.etag, ">", "&gt;");
    out += fmt::format("<Part><PartNumber>{}</PartNumber><ETag>{}</ETag></Part>", part.number, part.etag);
  }
  out += "</CompleteMultipartUpload>";
  return out;
}

}  // namespace velk::cloud

// GMime behind RAII handles, flattened into the parts and facts the mail readers use.
#include "core/mail/files/gmime_parse.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include <gmime/gmime.h>

#include "core/mail/text/base64_body.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail::gmime {
namespace {

// GMime keeps its character-set tables process-wide; they are set up once and only read after.
void ensure_init() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using Handle = std::unique_ptr<T, Unref>;

std::optional<std::string> text_of(const char* value) {
  if (!value) return std::nullopt;
  return lossy_utf8(value);
}

std::string lower_ascii(const char* value) {
  std::string out = value ? value : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool says_utf8(const char* charset) {
  const std::string name = lower_ascii(charset);
  return name == "utf-8" || name == "utf8";
}

// US-ASCII is UTF-8's first 128 characters: a body that says it but holds more bytes was most
// often written in UTF-8 by a program that never looked.
bool says_ascii(const char* charset) {
  const std::string name = lower_ascii(charset);
  return name == "us-ascii" || name == "ascii" || name == "us" || name == "ansi_x3.4-1968" || name == "iso646-us";
}

// The starts of the top header block's Content-Type fields after the first, which ends at the
// first empty line.
std::vector<std::size_t> later_content_types(std::string_view text) {
  constexpr std::string_view name = "content-type";
  std::vector<std::size_t> later;
  bool seen = false;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t end = std::min(text.find('\n', line), text.size());
    const std::string_view row = text.substr(line, end - line);
    if (row.empty() || row == "\r") break;
    if (row.size() > name.size() && same_ignoring_ascii_case(row.substr(0, name.size()), name)) {
      std::size_t after = name.size();
      while (after < row.size() && (row[after] == ' ' || row[after] == '\t')) ++after;
      if (after < row.size() && row[after] == ':') {
        if (seen) later.push_back(line);
        seen = true;
      }
    }
    line = end + 1;
  }
  return later;
}

std::optional<std::vector<std::uint8_t>> first_content_type_only(std::span<const std::uint8_t> bytes) {
  const std::vector<std::size_t> later =
      later_content_types(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (later.empty()) return std::nullopt;
  constexpr std::string_view other = "X-Later-Type";  // as long as "Content-Type"
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  for (const std::size_t at : later)
    std::copy(other.begin(), other.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
  return copy;
}

// A message whose lines end in a carriage return alone, as old Mac mailers wrote them: GMime
// knows only line feeds, so it would find one header line holding everything. Such a message has
// no line feed before the empty line that ends its headers (or none at all); a stray return in a
// message of line feeds is left as it is. The copy has each lone carriage return made a line
// feed, byte for byte, so every offset into the bytes stays where it was.
std::optional<std::vector<std::uint8_t>> line_feeds_for_returns(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t feed = text.find('\n');
  const std::size_t blank = text.find("\r\r");
  const bool returns_only = feed == std::string_view::npos ? text.find('\r') != std::string_view::npos
                                                           : blank != std::string_view::npos && blank < feed;
  if (!returns_only) return std::nullopt;
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  for (std::size_t i = 0; i < copy.size(); ++i) {
    if (copy[i] == '\r' && (i + 1 == copy.size() || copy[i + 1] != '\n')) copy[i] = '\n';
  }
  return copy;
}

// A Content-Type whose value names no type and subtype ("text", "garbage", empty): GMime makes
// it application/octet-stream, so a message of one such part would be filed with its text as an
// attachment; MIME reads an unreadable Content-Type as text/plain, as other readers do.
bool unreadable_content_type(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!type || lower_ascii(g_mime_content_type_get_media_type(type)) != "application" ||
      lower_ascii(g_mime_content_type_get_media_subtype(type)) != "octet-stream")
    return false;  // GMime read a type of the header's own
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* found = list ? g_mime_header_list_get_header(list, "Content-Type") : nullptr;
  const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
  if (!raw) return false;
  // A type with a slash is the header's own, however odd; only one without is unreadable.
  const std::string_view value(raw);
  return value.substr(0, value.find(';')).find('/') == std::string_view::npos;
}

GMimeStream* memory_stream() { return g_mime_stream_mem_new(); }

std::vector<std::uint8_t> bytes_of(GMimeStream* stream) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  if (!array || array->len == 0) return {};
  return std::vector<std::uint8_t>(array->data, array->data + array->len);
}

}  // namespace

void ObjectUnref::operator()(void* object) const {
  if (object) g_object_unref(object);
}

MessageHandle parse_message(std::span<const std::uint8_t> bytes) {
  ensure_init();
  // GMime takes the last of two Content-Type headers; other readers take the first, and a message
  // whose later one says text/plain would show its parts as raw text. The later ones are renamed
  // in a copy, keeping every offset, so the first one is the one read.
  const std::optional<std::vector<std::uint8_t>> fed = line_feeds_for_returns(bytes);
  if (fed) bytes = *fed;
  const std::optional<std::vector<std::uint8_t>> renamed = first_content_type_only(bytes);
  if (renamed) bytes = *renamed;
  Handle<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  Handle<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  return MessageHandle(g_mime_parser_construct_message(parser.get(), nullptr));
}

PartWalk walk_parts(GMimeMessage* message, std::size_t limit) {
  PartWalk walk;
  GMimeObject* top = g_mime_message_get_mime_part(message);
  if (!top) return walk;
  // Depth first in document order, without recursion.
  struct Pending {
    GMimeObject* object;
    std::optional<std::size_t> parent;
    std::size_t depth;
  };
  std::vector<Pending> stack{{top, std::nullopt, 0}};
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    if (walk.parts.size() == limit) {
      walk.complete = false;
      break;
    }
    const std::size_t index = walk.parts.size();
    walk.parts.push_back({next.object, next.parent, next.depth});
    if (GMIME_IS_MULTIPART(next.object)) {
      GMimeMultipart* multi = GMIME_MULTIPART(next.object);
      for (int i = g_mime_multipart_get_count(multi) - 1; i >= 0; --i) {
        if (GMimeObject* child = g_mime_multipart_get_part(multi, i)) stack.push_back({child, index, next.depth + 1});
      }
    }
  }
  return walk;
}

std::string content_type(GMimeObject* object) {
  if (unreadable_content_type(object)) return "text";
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return type ? lower_ascii(g_mime_content_type_get_media_type(type)) : std::string();
}

std::string content_subtype(GMimeObject* object) {
  if (unreadable_content_type(object)) return "plain";
  GMimeContentType* type = g_mime_object_get_content_type(object);
  return type ? lower_ascii(g_mime_content_type_get_media_subtype(type)) : std::string();
}

std::optional<std::string> content_type_parameter(GMimeObject* object, const char* name) {
  return text_of(g_mime_object_get_content_type_parameter(object, name));
}

std::optional<std::string> disposition_parameter(GMimeObject* object, const char* name) {
  return text_of(g_mime_object_get_content_disposition_parameter(object, name));
}

std::optional<std::string> header(GMimeObject* object, const char* name) {
  return text_of(g_mime_object_get_header(object, name));
}

std::optional<std::string> raw_header(GMimeObject* object, const char* name) {
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  GMimeHeader* found = list ? g_mime_header_list_get_header(list, name) : nullptr;
  const char* raw = found ? g_mime_header_get_raw_value(found) : nullptr;
  if (!raw) return std::nullopt;
  return std::string(raw);
}

bool has_header(GMimeObject* object, const char* name) { return g_mime_object_get_header(object, name) != nullptr; }

bool is_message_part(GMimeObject* object) { return GMIME_IS_MESSAGE_PART(object); }
bool is_leaf_part(GMimeObject* object) { return GMIME_IS_PART(object); }

bool is_attachment(GMimeObject* object) {
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  return disposition && g_mime_content_disposition_is_attachment(disposition);
}

TransferEncoding transfer_encoding(GMimeObject* leaf) {
  if (!GMIME_IS_PART(leaf)) return TransferEncoding::none;
  switch (g_mime_part_get_content_encoding(GMIME_PART(leaf))) {
    case GMIME_CONTENT_ENCODING_BASE64: return TransferEncoding::base64;
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE: return TransferEncoding::quoted_printable;
    default: return TransferEncoding::none;
  }
}

std::pair<std::int64_t, std::int64_t> raw_body_bounds(GMimeObject* leaf) {
  if (!GMIME_IS_PART(leaf)) return {-1, -1};
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(leaf));
  GMimeStream* stream = content ? g_mime_data_wrapper_get_stream(content) : nullptr;
  if (!stream) return {-1, -1};
  return {stream->bound_start, stream->bound_end};
}

bool take_plain_base64_as_written(GMimeObject* leaf) {
  if (!GMIME_IS_PART(leaf)) return false;
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(leaf));
  if (!content || g_mime_data_wrapper_get_encoding(content) != GMIME_CONTENT_ENCODING_BASE64) return false;
  GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
  if (!stream) return false;
  Handle<GMimeStream> raw(memory_stream());
  const bool copied = g_mime_stream_reset(stream) == 0 && g_mime_stream_write_to_stream(stream, raw.get()) >= 0;
  g_mime_stream_reset(stream);
  if (!copied) return false;
  const std::vector<std::uint8_t> bytes = bytes_of(raw.get());
  if (body_reads_as_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) return false;
  g_mime_data_wrapper_set_encoding(content, GMIME_CONTENT_ENCODING_8BIT);
  return true;
}

std::vector<std::uint8_t> decoded_content(GMimeObject* leaf) {
  if (!GMIME_IS_PART(leaf)) return {};
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(leaf));
  if (!content) return {};
  Handle<GMimeStream> out(memory_stream());
  if (g_mime_data_wrapper_write_to_stream(content, out.get()) < 0) return {};
  return bytes_of(out.get());
}

std::string text_content(GMimeObject* leaf) {
  // A body that says it is UTF-8 (or US-ASCII) is read as UTF-8 here: GMime's conversion drops the
  // bytes that are not, so a stray Latin-1 letter, or "é" of a UTF-8 body said to be US-ASCII, would
  // vanish from the word without a trace; one that is not UTF-8 shows as U+FFFD.
  // A part whose Content-Type cannot be read has no character set either: MIME's default is
  // US-ASCII, read so.
  const char* charset = GMIME_IS_TEXT_PART(leaf) ? g_mime_object_get_content_type_parameter(leaf, "charset") : nullptr;
  if (!GMIME_IS_TEXT_PART(leaf) || says_utf8(charset) || says_ascii(charset) || unreadable_content_type(leaf)) {
    const std::vector<std::uint8_t> bytes = decoded_content(leaf);
    return lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(leaf));
  if (!text) return {};
  std::string out = lossy_utf8(text);
  g_free(text);
  return out;
}

GMimeMessage* enclosed_message(GMimeObject* message_part) {
  if (!GMIME_IS_MESSAGE_PART(message_part)) return nullptr;
  return g_mime_message_part_get_message(GMIME_MESSAGE_PART(message_part));
}

std::uint64_t written_size(GMimeObject* object) {
  Handle<GMimeStream> out(g_mime_stream_null_new());
  const ssize_t n = g_mime_object_write_to_stream(object, nullptr, out.get());
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

GMimeObject* as_object(GMimeMessage* message) { return GMIME_OBJECT(message); }

}  // namespace velk::core::mail::gmime

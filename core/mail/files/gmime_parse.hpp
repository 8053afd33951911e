// GMime behind RAII handles: parsing bytes into a message, walking its parts in document order,
// and the few facts of a part the mail readers use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/namespaces.hpp"

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

namespace velk::core::mail::gmime {

struct ObjectUnref {
  void operator()(void* object) const;
};
using MessageHandle = std::unique_ptr<GMimeMessage, ObjectUnref>;

// The message GMime finds in the bytes with its default options; none when it finds none.
MessageHandle parse_message(std::span<const std::uint8_t> bytes);

// One part of a parsed message in document order; part 0 is the message's top part. Parts of an
// embedded message (message/rfc822) are not walked: that part is a leaf here.
struct PartView {
  GMimeObject* object = nullptr;  // owned by the message
  std::optional<std::size_t> parent;
  std::size_t depth = 0;  // multipart levels below the top part
};

// At most `limit` parts; `complete` is false when there were more.
struct PartWalk {
  std::vector<PartView> parts;
  bool complete = true;
};
PartWalk walk_parts(GMimeMessage* message, std::size_t limit);

// The header's value as the file holds it, folded and undecoded; none when it is absent.
std::optional<std::string> raw_header(GMimeObject* object, const char* name);

// Content-Type facts; the type and subtype are lower-cased.
std::string content_type(GMimeObject* object);
std::string content_subtype(GMimeObject* object);
std::optional<std::string> content_type_parameter(GMimeObject* object, const char* name);
std::optional<std::string> disposition_parameter(GMimeObject* object, const char* name);
std::optional<std::string> header(GMimeObject* object, const char* name);
bool has_header(GMimeObject* object, const char* name);
bool is_message_part(GMimeObject* object);
bool is_leaf_part(GMimeObject* object);
bool is_attachment(GMimeObject* object);

enum class TransferEncoding { none, quoted_printable, base64 };
TransferEncoding transfer_encoding(GMimeObject* leaf);

// Start and end of the leaf's raw body in the parsed bytes, as the parser bounded them (-1 when
// it did not).
std::pair<std::int64_t, std::int64_t> raw_body_bounds(GMimeObject* leaf);

// When the leaf says base64 but its body is not written so (plain text a mailer mislabelled), its
// body is taken as it stands from then on, as 8-bit text in its charset; true when it was.
bool take_plain_base64_as_written(GMimeObject* leaf);

// The leaf's content with its transfer encoding undone.
std::vector<std::uint8_t> decoded_content(GMimeObject* leaf);

// A text leaf's content in UTF-8 from its charset; invalid sequences become U+FFFD.
std::string text_content(GMimeObject* leaf);

// The message enclosed in a message/rfc822 part, or none.
GMimeMessage* enclosed_message(GMimeObject* message_part);

// The bytes a message writes out as.
std::uint64_t written_size(GMimeObject* object);

GMimeObject* as_object(GMimeMessage* message);

}  // namespace velk::core::mail::gmime

// Mail reading records: which field keeps each message part, kept originals, files handed in,
// what reading them found, filed records and kept originals handed back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/mail/text/base64.hpp"

namespace velk::core::mail {

// The content of a mail file; travels as one base64 string.
struct Base64Bytes {
  ByteList bytes;
  const ByteList& debug_value() const { return bytes; }
  bool operator==(const Base64Bytes&) const = default;
};

// The ident of the field of the message table that keeps each of the eight parts.
struct MessageFields {
  std::string sent;
  std::string from;
  std::string to;
  std::string cc;
  std::string subject;
  std::string text;
  std::string attachments;
  std::string message_id;
  bool operator==(const MessageFields&) const = default;
};
constexpr auto describe(json::For<MessageFields>) {
  return json::record(
      "MessageFields", json::member("sent", &MessageFields::sent), json::member("from", &MessageFields::from),
      json::member("to", &MessageFields::to), json::member("cc", &MessageFields::cc),
      json::member("subject", &MessageFields::subject), json::member("text", &MessageFields::text),
      json::member("attachments", &MessageFields::attachments), json::member("message_id", &MessageFields::message_id));
}

struct KeptOriginals {
  std::uint64_t count = 0;
  std::uint64_t bytes = 0;
  bool operator==(const KeptOriginals&) const = default;
};
constexpr auto describe(json::For<KeptOriginals>) {
  return json::record("KeptOriginals", json::member("count", &KeptOriginals::count),
                      json::member("bytes", &KeptOriginals::bytes));
}

// One customer record a message concerns.
struct Filed {
  std::int64_t id = 0;
  std::string label;
  bool operator==(const Filed&) const = default;
};
constexpr auto describe(json::For<Filed>) {
  return json::record("Filed", json::member("id", &Filed::id), json::member("label", &Filed::label));
}

// One mail file handed to the engine; its content travels as base64.
struct MessageFile {
  std::string name;
  Base64Bytes bytes;
  bool operator==(const MessageFile&) const = default;
};
constexpr auto describe(json::For<MessageFile>) {
  return json::record("MessageFile", json::member("name", &MessageFile::name),
                      json::member("bytes", &MessageFile::bytes));
}

// The kept original of one filed message; the same form as MessageFile under another name.
struct Original {
  std::string name;
  Base64Bytes bytes;
  bool operator==(const Original&) const = default;
};
constexpr auto describe(json::For<Original>) {
  return json::record("Original", json::member("name", &Original::name), json::member("bytes", &Original::bytes));
}

}  // namespace velk::core::mail

namespace velk::core::json {

// Written in the standard alphabet with "=" padding; read strictly, the decoder's message failing
// the record.
template <>
struct Codec<mail::Base64Bytes> {
  template <class W>
  static void write(W& w, const mail::Base64Bytes& v) {
    w.string(mail::base64_encode(v.bytes));
  }
  template <class R>
  static bool read(R r, mail::Base64Bytes& out) {
    std::string_view text;
    if (!r.read_str(text)) return false;
    auto bytes = mail::base64_decode(text);
    if (!bytes) return r.fail(bytes.error());
    out.bytes = std::move(*bytes);
    return true;
  }
};

}  // namespace velk::core::json

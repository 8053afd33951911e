// The reading of the protocol's adjacently tagged envelopes: {"command": name, "args": ...},
// {"response": name, "data": ...} and {"error": name, "data": ...}, or [name, payload].
#pragma once

#include <cstddef>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::core::json::envelope {

// A Kinds policy says what the envelope holds:
//   static constexpr std::string_view type, tag, content;
//   static json::NameSet names();
//   static bool is_unit(std::size_t kind);
//   template <class R> static bool read_payload(R r, std::size_t kind, Out& out);
//     (a unit kind's payload must be null; read_payload makes the unit value then too)
// The name is always read before the payload, whatever the order of the keys, so a bad name is
// refused for its name and never for its payload.

// Key kinds met in the object: 0 none left, 1 the tag, 2 the content, -1 a failure.
template <class Obj>
int next_key_kind(Obj& obj, std::string_view tag, std::string_view content) {
  for (;;) {
    std::string_view key;
    int more = obj.next(key);
    if (more <= 0) return more;
    if (key == tag) return 1;
    if (key == content) return 2;
    if (!obj.skip()) return -1;
  }
}

// Reads a payload that was held as buffered content on road R.
template <class Kinds, class R, class Out>
bool read_held(R r, const json::Content& held, std::size_t kind, Out& out) {
  if constexpr (R::is_content) {
    return Kinds::read_payload(json::ContentRoad{&held, r.failure}, kind, out);
  } else {
    json::Failure failure;
    if (Kinds::read_payload(json::ContentRoad{&held, &failure}, kind, out)) return true;
    return r.rd->locate_here(std::move(failure.error));
  }
}

// The name under the tag key: a string, or a one-key object whose value is null. A kind's index
// is taken only in the array form of buffered content, never under the tag key.
template <class R>
bool read_tag(R r, const json::NameSet& set, std::size_t& kind) {
  if constexpr (R::is_content) {
    if (std::holds_alternative<std::uint64_t>(r.node->node)) return r.invalid_type("string or map");
  }
  return json::read_name(r, set, kind);
}

template <class Kinds, class R, class Out>
bool read(R r, Out& out) {
  const json::NameSet set = Kinds::names();
  const json::Expect expect{"adjacently tagged enum ", Kinds::type};
  typename R::Obj obj;
  typename R::Seq seq;
  int form = r.open(&obj, &seq, expect);
  if (form < 0) return false;
  std::size_t kind = json::no_name;
  if (form == 1) {
    R e;
    int more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) return seq.close() && r.fail(json::invalid_length(0, expect.text()));
    if (!json::read_identifier(e, set, kind)) return false;
    more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) return seq.close() && r.fail(json::invalid_length(1, expect.text()));
    if (!Kinds::read_payload(e, kind, out)) return false;
    return seq.close();
  }
  int k = envelope::next_key_kind(obj, Kinds::tag, Kinds::content);
  if (k < 0) return false;
  if (k == 0) return obj.close() && r.fail(json::missing_field(Kinds::tag));
  R v;
  if (k == 1) {
    if (!obj.value(v) || !read_tag(v, set, kind)) return false;
    k = envelope::next_key_kind(obj, Kinds::tag, Kinds::content);
    if (k < 0) return false;
    if (k == 1) return r.fail(json::duplicate_field(Kinds::tag));
    if (k == 0) {
      if (!obj.close()) return false;
      if (!Kinds::is_unit(kind)) return r.fail(json::missing_field(Kinds::content));
      // A unit kind without its content reads as if the content were null.
      json::Content null_content;
      json::Failure failure;
      return Kinds::read_payload(json::ContentRoad{&null_content, &failure}, kind, out);
    }
    // The name came first: the payload is read straight from where it stands.
    if (!obj.value(v) || !Kinds::read_payload(v, kind, out)) return false;
  } else {
    // The payload came first: hold it until the name says what it is.
    if (!obj.value(v)) return false;
    json::Content held;
    if (!v.buffer(held)) return false;
    k = envelope::next_key_kind(obj, Kinds::tag, Kinds::content);
    if (k < 0) return false;
    if (k == 0) return obj.close() && r.fail(json::missing_field(Kinds::tag));
    if (k == 2) return r.fail(json::duplicate_field(Kinds::content));
    R t;
    if (!obj.value(t) || !read_tag(t, set, kind)) return false;
    if (!read_held<Kinds>(r, held, kind, out)) return false;
  }
  k = envelope::next_key_kind(obj, Kinds::tag, Kinds::content);
  if (k < 0) return false;
  if (k == 1) return r.fail(json::duplicate_field(Kinds::tag));
  if (k == 2) return r.fail(json::duplicate_field(Kinds::content));
  return obj.close();
}

// A payload that is a record of named members: an object only, never an array.
template <class T, class R>
bool read_struct_payload(R r, T& out, std::string_view type, std::string_view variant) {
  return json::read_fields(r, out, json::desc_of<T>.members, json::Expect{"struct variant ", type, "::", variant},
                           false);
}

// The payload of a unit kind: null only.
template <class R>
bool read_unit_payload(R r, std::string_view type, std::string_view variant) {
  int null = r.take_null();
  if (null < 0) return false;
  if (null == 1) return true;
  return r.invalid_type(json::Expect{"unit variant ", type, "::", variant}.text());
}

}  // namespace velk::core::json::envelope

// Internally tagged records whose members are always read from held content, also from JSON text:
// a step or a form item is parsed whole before its fields are read, so its fields meet the rules of
// buffered content on every road and a fault in them is placed just past the record.
#pragma once

#include <string>
#include <utility>

#include "core/json/json.hpp"

namespace velk::core::json {

// From JSON text: the tag is read as it comes (a name only, never a position); every other member
// is held; then the variant's fields are read from what was held.
template <class V, class D>
bool read_internal_text_held(TextRoad r, V& out, const D& d) {
  TextReader& rd = *r.rd;
  NameSet set{d.name, d.names};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"internally tagged enum ", d.name});
  if (form < 0) return false;
  std::size_t idx = no_name;
  Content held;
  if (form == 0) {
    Content::Map kept;
    for (;;) {
      std::string_view key;
      int more = obj.next(key);
      if (more < 0) return false;
      if (more == 0) break;
      TextRoad v;
      if (key == d.tag) {
        if (idx != no_name) return rd.fail_here(duplicate_field(d.tag));
        if (!obj.value(v) || !read_identifier(v, set, idx)) return false;
      } else {
        kept.emplace_back(std::string(key), Content{});
        if (!obj.value(v) || !v.buffer(kept.back().second)) return false;
      }
    }
    if (!obj.close()) return false;
    if (idx == no_name) return rd.fail_here(missing_field(d.tag));
    held.node = std::move(kept);
  } else {
    TextRoad e;
    int more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) {
      if (!seq.close()) return false;
      return rd.fail_here(missing_field(d.tag));
    }
    if (!read_identifier(e, set, idx)) return false;
    Content::Seq rest;
    for (;;) {
      more = seq.next(e);
      if (more < 0) return false;
      if (more == 0) break;
      rest.emplace_back();
      if (!e.buffer(rest.back())) return false;
    }
    if (!seq.close()) return false;
    held.node = std::move(rest);
  }
  Failure failure;
  ContentRoad c{&held, &failure};
  bool ok = with_element(d.alts, idx, [&](const auto& a, auto i) {
    return read_internal_alt<V, D, std::remove_cvref_t<decltype(a)>, decltype(i)::value>(c, out, d, a);
  });
  return ok || rd.locate_here(std::move(failure.error));
}

// Specialise Codec<V> with this for a described internally tagged record V.
template <class V>
struct HeldTaggedCodec {
  template <class W>
  static void write(W& w, const V& v) {
    write_described(w, v, desc_of<V>);
  }
  template <class R>
  static bool read(R r, V& out) {
    if constexpr (R::is_text) {
      return read_internal_text_held(r, out, desc_of<V>);
    } else {
      return read_described(r, out, desc_of<V>);
    }
  }
};

}  // namespace velk::core::json

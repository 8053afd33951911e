// Codecs of the member kinds every record is made of: texts, booleans, integers by width, doubles,
// optional members, lists, text maps, paths; and the reading of names from a fixed set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json/roads.hpp"
#include "core/json/path_text.hpp"
#include "core/json/well_formed_utf8.hpp"

namespace velk::core::json {

// Codec<T>: static write(W&, const T&) for every writer W, static read(R, T&) -> bool for every
// road R. Declared records get theirs from describe.hpp; the member kinds have theirs here.
template <class T, class = void>
struct Codec;

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Integer members by width; messages name the width ("u8" ... "i64", or "usize" where asked).
template <class I>
constexpr std::string_view width_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>)
    return "i32";
  else
    return "i64";
}

// A number checked against the width of I: a double is an invalid type, a whole number outside
// the range an invalid value.
template <class I, class R>
bool read_integer(R r, I& out, std::string_view name) {
  Number n;
  if (!r.read_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::u64:
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return r.fail(invalid_value(Found::of_u64(n.u), name));
      }
      out = static_cast<I>(n.u);
      return true;
    case Number::Kind::i64:
      if constexpr (std::is_signed_v<I>) {
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(n.i);
          return true;
        }
      }
      return r.fail(invalid_value(Found::of_i64(n.i), name));
    case Number::Kind::f64: return r.fail(invalid_type(Found::of_f64(n.f), name));
  }
  return false;
}

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>>> {
  template <class W>
  static void write(W& w, I v) {
    if constexpr (std::is_signed_v<I>) {
      w.i64(v);
    } else {
      w.u64(v);
    }
  }
  template <class R>
  static bool read(R r, I& out) {
    return read_integer(r, out, width_name<I>());
  }
};

template <>
struct Codec<bool> {
  template <class W>
  static void write(W& w, bool v) {
    w.boolean(v);
  }
  template <class R>
  static bool read(R r, bool& out) {
    return r.read_bool(out);
  }
};

template <>
struct Codec<double> {
  template <class W>
  static void write(W& w, double v) {
    w.f64(v);
  }
  template <class R>
  static bool read(R r, double& out) {
    Number n;
    if (!r.read_number(n, "f64")) return false;
    out = n.kind == Number::Kind::u64   ? static_cast<double>(n.u)
          : n.kind == Number::Kind::i64 ? static_cast<double>(n.i)
                                        : n.f;
    return true;
  }
};

template <>
struct Codec<std::string> {
  template <class W>
  static void write(W& w, const std::string& v) {
    w.string(v);
  }
  template <class R>
  static bool read(R r, std::string& out) {
    return r.read_string(out);
  }
};

// A path is written as its text, byte for byte whatever its bytes (path_text.hpp), and read back
// to the same bytes.
template <>
struct Codec<std::filesystem::path> {
  template <class W>
  static void write(W& w, const std::filesystem::path& v) {
    w.string(path_text(v.native()));
  }
  template <class R>
  static bool read(R r, std::filesystem::path& out) {
    std::string s;
    if (!r.read_string(s)) return false;
    out = std::filesystem::path(path_of_text(s));
    return true;
  }
};

// An absent optional is written null; null reads as absent.
template <class T>
struct Codec<std::optional<T>> {
  template <class W>
  static void write(W& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
  template <class R>
  static bool read(R r, std::optional<T>& out) {
    int null = r.take_null();
    if (null < 0) return false;
    if (null == 1) {
      out.reset();
      return true;
    }
    return Codec<T>::read(r, out.emplace());
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class W>
  static void write(W& w, const std::vector<T>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  template <class R>
  static bool read(R r, std::vector<T>& out) {
    typename R::Seq seq;
    if (r.open(nullptr, &seq, Expect{"a sequence"}) < 0) return false;
    out.clear();
    for (;;) {
      R e;
      int more = seq.next(e);
      if (more < 0) return false;
      if (more == 0) break;
      if (!Codec<T>::read(e, out.emplace_back())) return false;
    }
    return seq.close();
  }
};

// A text map: keys in byte order; a key given twice keeps the later value.
template <class T>
struct Codec<std::map<std::string, T>> {
  template <class W>
  static void write(W& w, const std::map<std::string, T>& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  template <class R>
  static bool read(R r, std::map<std::string, T>& out) {
    typename R::Obj obj;
    if (r.open(&obj, nullptr, Expect{"a map"}) < 0) return false;
    out.clear();
    for (;;) {
      std::string_view k;
      int more = obj.next(k);
      if (more < 0) return false;
      if (more == 0) break;
      std::string key(k);  // the view may not outlive the value's own strings
      R e;
      if (!obj.value(e)) return false;
      T value{};
      if (!Codec<T>::read(e, value)) return false;
      // Keys usually come sorted (every writer sorts them): the end is then the right place.
      out.insert_or_assign(out.end(), std::move(key), std::move(value));
    }
    return obj.close();
  }
};

// Any JSON value, held as buffered content (document order, repeated keys kept).
template <>
struct Codec<Content> {
  template <class W>
  static void write(W& w, const Content& v) {
    struct Put {
      W& w;
      void operator()(const Content::Null&) const { w.null(); }
      void operator()(bool b) const { w.boolean(b); }
      void operator()(std::uint64_t u) const { w.u64(u); }
      void operator()(std::int64_t i) const { w.i64(i); }
      void operator()(double d) const { w.f64(d); }
      void operator()(const std::string& s) const { w.string(s); }
      void operator()(const Content::Seq& seq) const {
        w.begin_array();
        for (const auto& e : seq) write(w, e);
        w.end_array();
      }
      void operator()(const Content::Map& map) const {
        w.begin_object();
        for (const auto& [k, e] : map) {
          w.key(k);
          write(w, e);
        }
        w.end_object();
      }
    };
    std::visit(Put{w}, v.node);
  }
  template <class R>
  static bool read(R r, Content& out) {
    return r.buffer(out);
  }
};

// Whether a member of type M reads from JSON text (under held rules) as from the same text held
// first: whatever the text gives it, the held copy gives it too, as the same value (the held copy
// may take more; a refusal is read again held). Only then may an internally tagged record holding
// it be read straight from the text. A codec elsewhere says so with
// `static constexpr bool reads_alike = true;`.
template <class M>
inline constexpr bool is_vector = false;
template <class T>
inline constexpr bool is_vector<std::vector<T>> = true;
template <class M>
inline constexpr bool is_text_map = false;
template <class T>
inline constexpr bool is_text_map<std::map<std::string, T>> = true;

template <class M>
constexpr bool reads_alike() {
  if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, double> || std::is_same_v<M, std::string>) {
    return true;
  } else if constexpr (std::is_integral_v<M>) {
    return !std::is_same_v<M, char>;
  } else if constexpr (is_optional<M>) {
    return reads_alike<typename M::value_type>();
  } else if constexpr (is_vector<M>) {
    return reads_alike<typename M::value_type>();
  } else if constexpr (is_text_map<M>) {
    return reads_alike<typename M::mapped_type>();
  } else if constexpr (requires { Codec<M>::reads_alike; }) {
    return Codec<M>::reads_alike;
  } else {
    return false;
  }
}

// ---- Names from a fixed set: unit enumerations and the tags of tagged records ----

inline constexpr std::size_t no_name = static_cast<std::size_t>(-1);

// Exact byte equality, written out for the short names of members and variants (a call of
// memcmp costs more than comparing them).
inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

struct NameSet {
  std::string_view record;                  // for messages
  std::span<const std::string_view> names;  // in declaration order
  std::size_t fallback = no_name;           // the name unknown names are read as, if any
  // Finds a name at once where the set is large (a NameIndex); else each name is compared in turn.
  std::size_t (*lookup)(std::string_view) = nullptr;

  std::size_t find(std::string_view s) const {
    if (lookup != nullptr) return lookup(s);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (same(names[i], s)) return i;
    }
    return no_name;
  }
};

// The key identifier of a record reader on the text road: the next key of an object that is
// open, as the position of the member it names in `names`, or other, or the end of the object.
enum class Key { end, position, other, failure };
inline Key identify_key(TextReader& rd, bool& first, std::span<const std::string_view> names, std::size_t& position) {
  int more = rd.map_next(first);
  if (more < 0) return Key::failure;
  if (more == 0) return Key::end;
  std::string_view key;
  if (!rd.map_key(key)) return Key::failure;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (same(names[i], key)) {
      position = i;
      return Key::position;
    }
  }
  return Key::other;
}

template <class R>
bool name_from_string(R r, const NameSet& set, std::string_view s, std::size_t& out) {
  out = set.find(s);
  if (out != no_name) return true;
  if (set.fallback != no_name) {
    out = set.fallback;
    return true;
  }
  return r.fail(unknown_variant(s, set.names));
}

template <class R>
bool name_from_index(R r, const NameSet& set, std::uint64_t i, std::size_t& out) {
  if (i < set.names.size()) {
    out = static_cast<std::size_t>(i);
    return true;
  }
  if (set.fallback != no_name) {
    out = set.fallback;
    return true;
  }
  return r.fail(invalid_value(Found::of_u64(i), variant_index(set.names.size())));
}

// A variant identifier: a string naming the variant; through held content also its position.
template <class R>
bool read_identifier(R r, const NameSet& set, std::size_t& out) {
  std::string_view s;
  if constexpr (R::is_text) {
    if (r.rd->peek_ws() != '"') return r.invalid_type("variant identifier");
    r.rd->eat();
    if (!r.rd->string(s)) return false;
  } else {
    if (const auto* u = std::get_if<std::uint64_t>(&r.node->node); u != nullptr && !r.parsed) {
      return name_from_index(r, set, *u, out);
    }
    const auto* str = std::get_if<std::string>(&r.node->node);
    if (str == nullptr) return r.invalid_type("variant identifier");
    s = *str;
  }
  return name_from_string(r, set, s, out);
}

// A name of a unit enumeration, or the tag of an adjacently tagged record given in an object:
// the name as a string, or an object whose one member has the name as its key and null as its value.
template <class R>
bool read_name(R r, const NameSet& set, std::size_t& out) {
  if constexpr (R::is_text) {
    TextReader& rd = *r.rd;
    int c = rd.peek_ws();
    if (c == '"') return read_identifier(r, set, out);
    if (c == '{') {
      if (!rd.enter()) return false;
      rd.eat();
      if (!read_identifier(r, set, out) || !rd.map_colon()) return false;
      int v = rd.peek_ws();
      if (v < 0) return rd.fail_next(msg::eof_value);
      if (v != 'n') return rd.invalid_type("unit");
      rd.eat();
      if (!rd.ident("ull")) return false;
      rd.leave();
      int e = rd.peek_ws();
      if (e == '}') {
        rd.eat();
        return true;
      }
      return rd.fail_here(e < 0 ? msg::eof_object : msg::expected_value);
    }
    return rd.fail_next(c < 0 ? msg::eof_value : msg::expected_value);
  } else {
    const auto& node = r.node->node;
    if (std::holds_alternative<std::string>(node) || (std::holds_alternative<std::uint64_t>(node) && !r.parsed)) {
      return read_identifier(r, set, out);
    }
    if (const auto* m = std::get_if<Content::Map>(&node)) {
      if (m->size() != 1) return r.fail(invalid_value(Found::map(), "map with a single key"));
      if (!name_from_string(r, set, m->front().first, out)) return false;
      // Held content also takes an empty object or array as the empty payload; a parsed value
      // only null.
      const Content& v = m->front().second;
      const auto* vm = std::get_if<Content::Map>(&v.node);
      const auto* vs = std::get_if<Content::Seq>(&v.node);
      if (v.is_null() || (!r.parsed && ((vm != nullptr && vm->empty()) || (vs != nullptr && vs->empty())))) {
        return true;
      }
      return r.fail(invalid_type(v.found(), "unit"));
    }
    return r.invalid_type("string or map");
  }
}

}  // namespace velk::core::json

// Record descriptors: one declaration per record drives its writers, its byte count and its readers.
// How to declare a record is shown at the top of core/json/json.hpp.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/json/codec.hpp"
#include "core/json/member_pack.hpp"

namespace velk::core::json {

// The tag through which argument-dependent lookup finds `describe(For<T>)` beside a record.
template <class T>
struct For {};

// ---- Member options ----
struct Options {
  unsigned bits = 0;
  constexpr Options operator|(Options o) const { return {bits | o.bits}; }
};
inline constexpr unsigned defaulted_bit = 1;
inline constexpr unsigned omit_default_bit = 2;
inline constexpr unsigned usize_bit = 4;
// May be missing (and may be left out at the end of the array form): keeps the record's default.
inline constexpr Options defaulted{defaulted_bit};
// Left out by the writer when it holds its type's default (M{}): false, absent, 0; read as defaulted.
inline constexpr Options omit_default{defaulted_bit | omit_default_bit};
// An unsigned 64-bit count whose messages name it "usize".
inline constexpr Options usize{usize_bit};

template <class T, class M>
struct Member {
  using Record = T;
  using Type = M;
  std::string_view name;
  M T::* ptr;
  unsigned bits;
};

// Whether `==` really compiles for M (std::variant, optional and vector declare it for any content).
template <class M>
constexpr bool comparable();
template <class... Ts>
constexpr bool variant_comparable(const std::variant<Ts...>*) {
  return (comparable<Ts>() && ...);
}
constexpr bool variant_comparable(const void*) { return true; }
template <class M>
constexpr bool comparable() {
  if constexpr (!std::equality_comparable<M>) {
    return false;
  } else if constexpr (requires { requires !std::is_same_v<typename M::value_type, M>; } &&
                       !std::is_same_v<M, std::string>) {  // a value tree's value_type is itself
    return comparable<typename M::value_type>() && variant_comparable(static_cast<const M*>(nullptr));
  } else {
    return variant_comparable(static_cast<const M*>(nullptr));
  }
}

template <class T, class M>
constexpr Member<T, M> member(std::string_view name, M T::* ptr, Options options = {}) {
  // Writers copy a member's name as it stands.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') throw "a member's name needs no escaping";
  }
  if constexpr (!comparable<M>()) {
    // Evaluated while the descriptor is built at compile time, so this is a compile error.
    if (options.bits & omit_default_bit) throw "omit_default needs a member type with ==";
  }
  return {name, ptr, options.bits};
}

// ---- Plain records ----
template <class T, class... Ms>
struct RecordDesc {
  std::string_view name;
  Pack<Ms...> members;
};

template <class M0, class... Ms>
constexpr auto record(std::string_view name, M0 first, Ms... rest) {
  using T = typename M0::Record;
  static_assert((std::is_same_v<T, typename Ms::Record> && ...), "all members belong to one record");
  return RecordDesc<T, M0, Ms...>{name, {first, rest...}};
}
// A record without members.
template <class T>
constexpr auto record(std::string_view name) {
  return RecordDesc<T>{name, {}};
}

// ---- Unit enumerations: enumerators 0..N-1 in the order of their names ----
template <class E, std::size_t N>
struct NamesDesc {
  std::string_view name;
  std::array<std::string_view, N> names;
  std::size_t fallback = no_name;
  // Every unknown name (and, from buffered content, every unknown position) reads as `e`.
  constexpr NamesDesc otherwise(E e) const {
    NamesDesc copy = *this;
    copy.fallback = static_cast<std::size_t>(e);
    return copy;
  }
};

template <class E, class... S>
constexpr auto names(std::string_view name, S... each) {
  static_assert(std::is_enum_v<E>);
  return NamesDesc<E, sizeof...(S)>{name, {std::string_view(each)...}};
}

// ---- Variants of tagged records ----
enum class Shape { unit, fields, newtype };

// A unit variant (A is an empty struct) or a struct variant with its members.
template <class A, class... Ms>
struct Alt {
  using Type = A;
  static constexpr Shape shape = sizeof...(Ms) == 0 ? Shape::unit : Shape::fields;
  std::string_view name;
  Pack<Ms...> members;
  std::string_view camel;  // the name in messages; empty: the name in CamelCase
  constexpr Alt shown_as(std::string_view c) const {
    Alt copy = *this;
    copy.camel = c;
    return copy;
  }
};

// A variant whose content is one value of another type, held in A's member `payload`.
template <class A, class P>
struct NewtypeAlt {
  using Type = A;
  using Payload = P;
  static constexpr Shape shape = Shape::newtype;
  std::string_view name;
  P A::* payload;
  std::string_view camel;
};

template <class A, class... Ms>
constexpr auto alt(std::string_view name, Ms... members) {
  static_assert(sizeof...(Ms) > 0 || std::is_empty_v<A>, "a variant without members is an empty struct");
  static_assert((std::is_same_v<A, typename Ms::Record> && ...), "members belong to the variant's struct");
  return Alt<A, Ms...>{name, {members...}, {}};
}

template <class A, class P>
constexpr auto newtype(std::string_view name, P A::* payload) {
  return NewtypeAlt<A, P>{name, payload, {}};
}

template <class V, class... As>
constexpr bool alternatives_match() {
  if constexpr (requires { std::variant_size<V>::value; }) {
    return std::variant_size_v<V> == sizeof...(As) && []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::is_same_v<std::variant_alternative_t<I, V>, typename As::Type> && ...);
    }(std::index_sequence_for<As...>{});
  } else {
    return false;
  }
}

// The std::variant a tagged record is (or derives from).
template <class... Ts>
std::variant<Ts...> variant_base(const std::variant<Ts...>&);
template <class V>
using variant_of = decltype(variant_base(std::declval<const V&>()));

enum class Tagging { internal, adjacent, untagged };

template <class V, Tagging K, class... As>
struct TaggedDesc {
  static constexpr Tagging tagging = K;
  std::string_view name;
  std::string_view tag;
  std::string_view content;
  Pack<As...> alts;
  std::array<std::string_view, sizeof...(As)> names;
};

// The variant's name beside its members, under `tag`: {"notice":"row_changed","table":"t","id":7}.
template <class V, class... As>
constexpr auto internally_tagged(std::string_view name, std::string_view tag, As... alts) {
  static_assert(alternatives_match<variant_of<V>, As...>(), "one alt per alternative, in the variant's order");
  return TaggedDesc<V, Tagging::internal, As...>{name, tag, {}, {alts...}, {alts.name...}};
}

// The variant's name under `tag`, its content under `content`: {"type":"text","value":"a"}.
template <class V, class... As>
constexpr auto adjacently_tagged(std::string_view name, std::string_view tag, std::string_view content, As... alts) {
  static_assert(alternatives_match<variant_of<V>, As...>(), "one alt per alternative, in the variant's order");
  return TaggedDesc<V, Tagging::adjacent, As...>{name, tag, content, {alts...}, {alts.name...}};
}

// No tag: the first newtype alternative whose payload reads wins.
template <class V, class... As>
constexpr auto untagged(std::string_view name, As... alts) {
  static_assert(alternatives_match<variant_of<V>, As...>(), "one alt per alternative, in the variant's order");
  static_assert(((As::shape == Shape::newtype) && ...), "untagged alternatives are newtypes");
  return TaggedDesc<V, Tagging::untagged, As...>{name, {}, {}, {alts...}, {alts.name...}};
}

// ---- Looking descriptors up ----
template <class T>
concept Described = requires { describe(For<T>{}); };

template <class T>
inline constexpr auto desc_of = describe(For<T>{});

// ---- Pack helpers: run f on element i of a pack chosen at run time ----
template <class Tuple, class F>
bool with_element(const Tuple& t, std::size_t i, F&& f) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool ok = false;
    (void)((i == I ? (ok = f(pack_get<I>(t), std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    return ok;
  }(std::make_index_sequence<pack_size_v<Tuple>>{});
}

template <class Tuple>
std::size_t find_member(const Tuple& t, std::string_view key) {
  return apply_pack(
      [&](const auto&... m) {
        std::size_t i = 0;
        std::size_t found = no_name;
        (void)((same(m.name, key) ? (found = i, true) : (++i, false)) || ...);
        return found;
      },
      t);
}

template <class Tuple>
std::string_view member_name(const Tuple& t, std::size_t i) {
  std::string_view name;
  with_element(t, i, [&](const auto& m, auto) {
    name = m.name;
    return true;
  });
  return name;
}

// ---- Members ----
template <class W, class M>
void write_member_value(W& w, const M& v) {
  Codec<M>::write(w, v);
}

template <class W, class T, class Tuple>
void write_members(W& w, const T& value, const Tuple& members) {
  apply_pack(
      [&](const auto&... m) {
        auto one = [&](const auto& d) {
          using M = typename std::remove_cvref_t<decltype(d)>::Type;
          const M& v = value.*d.ptr;
          if constexpr (comparable<M>()) {
            if ((d.bits & omit_default_bit) && v == M{}) return;
          }
          w.plain_key(d.name);
          write_member_value(w, v);
        };
        (one(m), ...);
      },
      members);
}

template <class M, class R>
bool read_member_value(R r, M& out, unsigned bits) {
  if constexpr (std::is_same_v<M, std::uint64_t>) {
    if (bits & usize_bit) return read_integer(r, out, "usize");
  } else if constexpr (std::is_same_v<M, std::optional<std::uint64_t>>) {
    if (bits & usize_bit) {
      int null = r.take_null();
      if (null < 0) return false;
      if (null == 1) {
        out.reset();
        return true;
      }
      return read_integer(r, out.emplace(), "usize");
    }
  }
  return Codec<M>::read(r, out);
}

// The members of an object already opened, up to and including its closing brace; unknown keys
// are skipped, or, when `known_only`, end the read with false and no failure.
template <class T, class Tuple, class R>
bool read_object_members(R r, typename R::Obj& obj, T& out, const Tuple& members, bool known_only = false) {
  constexpr std::size_t n = pack_size_v<Tuple>;
  auto read_at = [&](std::size_t i, R v) {
    return with_element(members, i, [&](const auto& m, auto) {
      using M = typename std::remove_cvref_t<decltype(m)>::Type;
      return read_member_value<M>(v, out.*m.ptr, m.bits);
    });
  };
  std::array<bool, n> seen{};
  for (;;) {
    std::string_view key;
    int more = obj.next(key);
    if (more < 0) return false;
    if (more == 0) break;
    std::size_t i = find_member(members, key);
    if (i == no_name) {
      if (known_only || !obj.skip()) return false;
      continue;
    }
    if (seen[i]) return r.fail(duplicate_field(member_name(members, i)));
    seen[i] = true;
    R v;
    if (!obj.value(v) || !read_at(i, v)) return false;
  }
  if (!obj.close()) return false;
  // Members never given, in declaration order: absent, default, or the first missing one.
  std::size_t missing = no_name;
  apply_pack(
      [&](const auto&... m) {
        // A record without members settles none, and leaves both unused.
        [[maybe_unused]] std::size_t i = 0;
        [[maybe_unused]] auto settle = [&](const auto& d) {
          using M = typename std::remove_cvref_t<decltype(d)>::Type;
          if (!seen[i]) {
            if constexpr (is_optional<M>) {
              (out.*d.ptr).reset();
            } else {
              if (!(d.bits & defaulted_bit) && missing == no_name) missing = i;
            }
          }
          ++i;
        };
        (settle(m), ...);
      },
      members);
  if (missing != no_name) return r.fail(missing_field(member_name(members, missing)));
  return true;
}

// A record's members from an object (any order, unknown keys skipped, each key once) or, where
// allowed, from an array of them in declaration order.
template <class T, class Tuple, class R>
bool read_fields(R r, T& out, const Tuple& members, const Expect& expect, bool allow_array) {
  constexpr std::size_t n = pack_size_v<Tuple>;
  typename R::Obj obj;
  typename R::Seq seq;
  int form = r.open(&obj, allow_array ? &seq : nullptr, expect);
  if (form < 0) return false;
  auto read_at = [&](std::size_t i, R v) {
    return with_element(members, i, [&](const auto& m, auto) {
      using M = typename std::remove_cvref_t<decltype(m)>::Type;
      return read_member_value<M>(v, out.*m.ptr, m.bits);
    });
  };
  if (form == 0) return read_object_members(r, obj, out, members);
  for (std::size_t i = 0; i < n; ++i) {
    R e;
    int more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) {
      // Only members with defaults may be left out at the end.
      std::size_t need = no_name;
      apply_pack(
          [&](const auto&... m) {
            std::size_t j = 0;
            ((void)(j >= i && !(m.bits & defaulted_bit) && need == no_name ? (need = j, ++j) : ++j), ...);
          },
          members);
      if (!seq.close()) return false;
      if (need == no_name) return true;
      return r.fail(invalid_length(need, with_elements(expect, n)));
    }
    if (!read_at(i, e)) return false;
  }
  return seq.close();
}

// ---- Tagged records ----
template <class D, class A>
Expect variant_expect(std::string_view prefix, const D& d, const A& a) {
  if (!a.camel.empty()) return Expect{prefix, d.name, "::", a.camel};
  return Expect{prefix, d.name, "::", a.name, true};
}

template <class V, class D, class A, std::size_t I, class R>
bool read_internal_alt(R c, V& out, const D& d, const A& a) {
  using T = typename A::Type;
  T value{};
  if constexpr (A::shape == Shape::unit) {
    // Every held member is ignored; in the array form no element may follow the tag.
    if (const auto* s = std::get_if<Content::Seq>(&c.node->node); s != nullptr && s->size() > c.from) {
      return c.fail(invalid_length(s->size() - c.from, elements_in_sequence(0)));
    }
  } else if constexpr (A::shape == Shape::fields) {
    if (!read_fields(c, value, a.members, variant_expect("struct variant ", d, a), true)) return false;
  } else {
    if (!Codec<typename A::Payload>::read(c, value.*a.payload)) return false;
  }
  out.template emplace<I>(std::move(value));
  return true;
}

template <class V, class D>
bool read_internal_content(ContentRoad r, V& out, const D& d) {
  NameSet set{d.name, d.names};
  ContentRoad::Obj obj;
  ContentRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"internally tagged enum ", d.name});
  if (form < 0) return false;
  std::size_t idx = no_name;
  ContentRoad members = r;
  if (form == 0) {
    for (;;) {
      std::string_view key;
      if (obj.next(key) == 0) break;
      if (same(key, d.tag)) {
        if (idx != no_name) return r.fail(duplicate_field(d.tag));
        ContentRoad v;
        obj.value(v);
        if (!read_identifier(v, set, idx)) return false;
      } else {
        obj.skip();
      }
    }
    if (idx == no_name) return r.fail(missing_field(d.tag));
  } else {
    ContentRoad e;
    if (seq.next(e) == 0) return r.fail(missing_field(d.tag));
    if (!read_identifier(e, set, idx)) return false;
    members.from = r.from + 1;
  }
  // The variant's members are read from the same object: the tag is skipped there as unknown.
  return with_element(d.alts, idx, [&](const auto& a, auto i) {
    return read_internal_alt<V, D, std::remove_cvref_t<decltype(a)>, decltype(i)::value>(members, out, d, a);
  });
}

// Whether the members of an alternative may be read straight from the text.
template <class A>
constexpr bool alt_reads_alike() {
  if constexpr (A::shape == Shape::unit) {
    return true;
  } else if constexpr (A::shape == Shape::fields) {
    return []<class... Ms>(std::type_identity<Pack<Ms...>>) {
      return (reads_alike<typename Ms::Type>() && ...);
    }(std::type_identity<decltype(std::declval<A>().members)>{});
  } else {
    return false;
  }
}

// An internally tagged object read straight from the text, without holding its members, where that
// is sure to end as the held read would: the tag comes first, then only the variant's own members,
// each once, of kinds that read alike on both roads. False when it did not read the record: the
// caller rewinds and holds it, so that every refusal keeps the held road's message and position.
template <class V, class D>
bool read_internal_ahead(TextReader& rd, TextRoad::Obj& obj, V& out, const D& d, const NameSet& set) {
  std::string_view key;
  if (obj.next(key) != 1 || !same(key, d.tag)) return false;
  TextRoad v;
  std::size_t idx = no_name;
  if (!obj.value(v) || !read_identifier(v, set, idx)) return false;
  HeldRules rules(rd);
  bool ok = with_element(d.alts, idx, [&](const auto& a, auto i) {
    using A = std::remove_cvref_t<decltype(a)>;
    if constexpr (!alt_reads_alike<A>()) {
      return false;
    } else {
      typename A::Type value{};
      if constexpr (A::shape == Shape::unit) {
        if (obj.next(key) != 0 || !obj.close()) return false;
      } else {
        if (!read_object_members(TextRoad{&rd}, obj, value, a.members, true)) return false;
      }
      out.template emplace<decltype(i)::value>(std::move(value));
      return true;
    }
  });
  return ok && !rd.failed();
}

template <class V, class D>
bool read_internal_text(TextRoad r, V& out, const D& d) {
  TextReader& rd = *r.rd;
  NameSet set{d.name, d.names};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"internally tagged enum ", d.name});
  if (form < 0) return false;
  std::size_t idx = no_name;
  Content held;
  if (form == 0) {
    if (rd.reads_ahead()) {
      TextReader::Mark start = rd.mark();
      if (read_internal_ahead(rd, obj, out, d, set)) return true;
      rd.rewind(start);
      obj = TextRoad::Obj{&rd};
    }
    Content::Map kept;
    for (;;) {
      std::string_view key;
      int more = obj.next(key);
      if (more < 0) return false;
      if (more == 0) break;
      TextRoad v;
      if (same(key, d.tag)) {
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

// The payload of an adjacently tagged variant, read from the road it stands on.
template <class V, class D, class R>
bool read_adjacent_payload(R p, V& out, const D& d, std::size_t idx) {
  return with_element(d.alts, idx, [&](const auto& a, auto i) {
    using A = std::remove_cvref_t<decltype(a)>;
    typename A::Type value{};
    if constexpr (A::shape == Shape::unit) {
      int null = p.take_null();
      if (null < 0) return false;
      if (null == 0) return p.invalid_type(variant_expect("unit variant ", d, a).text());
    } else if constexpr (A::shape == Shape::fields) {
      // Arguments may be an array only where they are read straight from the text.
      if (!read_fields(p, value, a.members, variant_expect("struct variant ", d, a), R::is_text)) return false;
    } else {
      if (!Codec<typename A::Payload>::read(p, value.*a.payload)) return false;
    }
    out.template emplace<decltype(i)::value>(std::move(value));
    return true;
  });
}

template <class D>
bool is_unit_alt(const D& d, std::size_t idx) {
  return with_element(d.alts, idx,
                      [](const auto& a, auto) { return std::remove_cvref_t<decltype(a)>::shape == Shape::unit; });
}

template <class V, class D>
bool emplace_unit(V& out, const D& d, std::size_t idx) {
  return with_element(d.alts, idx, [&](const auto& a, auto i) {
    using A = std::remove_cvref_t<decltype(a)>;
    if constexpr (A::shape == Shape::unit) {
      out.template emplace<decltype(i)::value>();
      return true;
    } else {
      return false;
    }
  });
}

// Key kinds met in an adjacently tagged object: 0 none left, 1 the tag, 2 the content, -1 failure.
template <class Obj>
int next_relevant(Obj& obj, std::string_view tag, std::string_view content) {
  for (;;) {
    std::string_view key;
    int more = obj.next(key);
    if (more <= 0) return more;
    if (same(key, tag)) return 1;
    if (same(key, content)) return 2;
    if (!obj.skip()) return -1;
  }
}

template <class V, class D, class R>
bool read_adjacent(R r, V& out, const D& d) {
  NameSet set{d.name, d.names};
  Expect expect{"adjacently tagged enum ", d.name};
  typename R::Obj obj;
  typename R::Seq seq;
  int form = r.open(&obj, &seq, expect);
  if (form < 0) return false;
  std::size_t idx = no_name;
  if (form == 1) {
    R e;
    int more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) return seq.close() && r.fail(invalid_length(0, expect.text()));
    if (!read_identifier(e, set, idx)) return false;
    more = seq.next(e);
    if (more < 0) return false;
    if (more == 0) return seq.close() && r.fail(invalid_length(1, expect.text()));
    if (!read_adjacent_payload(e, out, d, idx)) return false;
    return seq.close();
  }
  int k = next_relevant(obj, d.tag, d.content);
  if (k < 0) return false;
  if (k == 0) return obj.close() && r.fail(missing_field(d.tag));
  R v;
  if (k == 1) {
    if (!obj.value(v) || !read_name(v, set, idx)) return false;
    k = next_relevant(obj, d.tag, d.content);
    if (k < 0) return false;
    if (k == 1) return r.fail(duplicate_field(d.tag));
    if (k == 0) {
      if (!obj.close()) return false;
      if (emplace_unit(out, d, idx)) return true;
      return r.fail(missing_field(d.content));
    }
    if (!obj.value(v) || !read_adjacent_payload(v, out, d, idx)) return false;
  } else {
    // The content came first: hold it until the tag says what it is.
    if (!obj.value(v)) return false;
    R held = v;
    Content buffered;
    if constexpr (!R::is_content) {
      if (!v.buffer(buffered)) return false;
    }
    k = next_relevant(obj, d.tag, d.content);
    if (k < 0) return false;
    if (k == 0) return obj.close() && r.fail(missing_field(d.tag));
    if (k == 2) return r.fail(duplicate_field(d.content));
    R t;
    if (!obj.value(t) || !read_name(t, set, idx)) return false;
    if constexpr (R::is_content) {
      if (!read_adjacent_payload(held.as_held(), out, d, idx)) return false;
    } else {
      Failure failure;
      if (!read_adjacent_payload(ContentRoad{&buffered, &failure}, out, d, idx)) {
        return r.rd->locate_here(std::move(failure.error));
      }
    }
  }
  k = next_relevant(obj, d.tag, d.content);
  if (k < 0) return false;
  if (k == 1) return r.fail(duplicate_field(d.tag));
  if (k == 2) return r.fail(duplicate_field(d.content));
  return obj.close();
}

template <class V, class D>
bool read_untagged_content(ContentRoad c, V& out, const D& d) {
  bool ok = false;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto attempt = [&](const auto& a, auto i) {
      using A = std::remove_cvref_t<decltype(a)>;
      Failure scratch;
      typename A::Type value{};
      if (!Codec<typename A::Payload>::read(ContentRoad{c.node, &scratch}, value.*a.payload)) return false;
      out.template emplace<decltype(i)::value>(std::move(value));
      return true;
    };
    ((ok = attempt(pack_get<I>(d.alts), std::integral_constant<std::size_t, I>{})) || ...);
  }(std::make_index_sequence<pack_size_v<decltype(d.alts)>>{});
  return ok || c.fail(no_untagged_match(d.name));
}

// ---- The codec of every described type ----
template <class W, class T, class... Ms>
void write_described(W& w, const T& v, const RecordDesc<T, Ms...>& d) {
  w.begin_object();
  write_members(w, v, d.members);
  w.end_object();
}

template <class R, class T, class... Ms>
bool read_described(R r, T& out, const RecordDesc<T, Ms...>& d) {
  return read_fields(r, out, d.members, Expect{"struct ", d.name}, true);
}

template <class W, class E, std::size_t N>
void write_described(W& w, const E& v, const NamesDesc<E, N>& d) {
  w.string(d.names[static_cast<std::size_t>(v)]);
}

template <class R, class E, std::size_t N>
bool read_described(R r, E& out, const NamesDesc<E, N>& d) {
  std::size_t idx = no_name;
  if (!read_name(r, NameSet{d.name, d.names, d.fallback}, idx)) return false;
  out = static_cast<E>(idx);
  return true;
}

template <class W, class V, Tagging K, class... As>
void write_described(W& w, const V& v, const TaggedDesc<V, K, As...>& d) {
  const auto& base = static_cast<const variant_of<V>&>(v);
  with_element(d.alts, base.index(), [&](const auto& a, auto i) {
    using A = std::remove_cvref_t<decltype(a)>;
    const auto& value = std::get<decltype(i)::value>(base);
    if constexpr (K == Tagging::untagged) {
      Codec<typename A::Payload>::write(w, value.*a.payload);
    } else if constexpr (K == Tagging::internal) {
      w.begin_object();
      w.key(d.tag);
      w.string(a.name);
      if constexpr (A::shape == Shape::fields) {
        write_members(w, value, a.members);
      } else if constexpr (A::shape == Shape::newtype) {
        // The payload record's members stand beside the tag.
        write_members(w, value.*a.payload, desc_of<typename A::Payload>.members);
      }
      w.end_object();
    } else {
      w.begin_object();
      w.key(d.tag);
      w.string(a.name);
      if constexpr (A::shape == Shape::fields) {
        w.key(d.content);
        w.begin_object();
        write_members(w, value, a.members);
        w.end_object();
      } else if constexpr (A::shape == Shape::newtype) {
        w.key(d.content);
        Codec<typename A::Payload>::write(w, value.*a.payload);
      }
      w.end_object();
    }
    return true;
  });
}

template <class R, class V, Tagging K, class... As>
bool read_described(R r, V& out, const TaggedDesc<V, K, As...>& d) {
  if constexpr (K == Tagging::adjacent) {
    return read_adjacent(r, out, d);
  } else if constexpr (R::is_text) {
    if constexpr (K == Tagging::internal) {
      return read_internal_text(r, out, d);
    } else {
      Content held;
      if (!r.buffer(held)) return false;
      Failure failure;
      return read_untagged_content(ContentRoad{&held, &failure}, out, d) || r.rd->locate_here(std::move(failure.error));
    }
  } else {
    // A parsed value's tagged record is read as held content, from its first element on.
    ContentRoad c = r.parsed ? r.as_held() : r;
    if constexpr (K == Tagging::internal) {
      return read_internal_content(c, out, d);
    } else {
      return read_untagged_content(c, out, d);
    }
  }
}

template <class T>
struct Codec<T, std::enable_if_t<Described<T>>> {
  // Marks the codec that follows the descriptor (a type may have a codec of its own instead).
  static constexpr bool follows_descriptor = true;
  template <class W>
  static void write(W& w, const T& v) {
    write_described(w, v, desc_of<T>);
  }
  template <class R>
  static bool read(R r, T& out) {
    return read_described(r, out, desc_of<T>);
  }
};

}  // namespace velk::core::json

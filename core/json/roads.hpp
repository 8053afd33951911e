// The roads a record is read from: JSON text, and buffered content (held whole, or a whole parsed
// value). Each road offers the same few steps, so that one record reader serves all of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/content.hpp"
#include "core/json/error.hpp"
#include "core/json/text_reader.hpp"

namespace velk::core::json {

// The failure of a read over a tree or buffered content: a message without position.
struct Failure {
  bool failed = false;
  Error error;
  bool fail(std::string message) {
    if (!failed) {
      failed = true;
      error.message = std::move(message);
    }
    return false;
  }
};

// Steps every road R offers (R is a small value, passed by copy):
//   fail(message)              a failure of the record being read, found "here"
//   invalid_type(expected)     refuse the value at hand as the wrong kind
//   take_null()                1: the value was null (consumed), 0: it is not null, -1: failure
//   read_string / read_str     a string (a view lives until the next string is read)
//   read_bool, read_number     the value at hand, or an invalid type naming `expected`
//   skip(), buffer(content)    one value thrown away, or held whole
//   open(obj, seq, expect)     0: an object opened, 1: an array, -1: failure; null cursors refuse
//   Obj::next(key) / value(r) / skip() / close(); Seq::next(r) / close()
//   found()                    what a message says is at hand (the content road)

// The text road: the reader itself, standing before the value.
struct TextRoad {
  static constexpr bool is_text = true;
  static constexpr bool is_content = false;
  TextReader* rd;

  bool fail(std::string message) const { return rd->fail_here(std::move(message)); }
  bool invalid_type(std::string_view expected) const { return rd->invalid_type(expected); }
  int take_null() const {
    if (rd->peek_ws() != 'n') return 0;
    rd->eat();
    return rd->ident("ull") ? 1 : -1;
  }
  bool read_str(std::string_view& out) const {
    int c = rd->peek_ws();
    if (c != '"') return invalid_type("a string");
    rd->eat();
    return rd->string(out);
  }
  bool read_string(std::string& out) const {
    std::string_view s;
    if (!read_str(s)) return false;
    // Most strings are read into a new record's empty member, which an append fills at less cost.
    if (out.empty()) {
      out.append(s);
    } else {
      out.assign(s);
    }
    return true;
  }
  bool read_bool(bool& out) const {
    int c = rd->peek_ws();
    if (c == 't') {
      rd->eat();
      out = true;
      return rd->ident("rue");
    }
    if (c == 'f') {
      rd->eat();
      out = false;
      return rd->ident("alse");
    }
    return invalid_type("a boolean");
  }
  bool read_number(Number& out, std::string_view expected) const {
    int c = rd->peek_ws();
    if (c == '-' || (c >= '0' && c <= '9')) return rd->number(out);
    return invalid_type(expected);
  }
  bool skip() const { return rd->skip_value(); }
  bool buffer(Content& out) const { return rd->buffer(out); }

  struct Obj {
    TextReader* rd = nullptr;
    bool first = true;
    int next(std::string_view& key) {
      int more = rd->map_next(first);
      if (more != 1) return more;
      return rd->map_key(key) ? 1 : -1;
    }
    bool value(TextRoad& out) {
      out = TextRoad{rd};
      return rd->map_colon();
    }
    bool skip() { return rd->map_colon() && rd->skip_value(); }
    bool close() {
      rd->leave();
      return rd->map_end();
    }
  };
  struct Seq {
    TextReader* rd = nullptr;
    bool first = true;
    int next(TextRoad& out) {
      out = TextRoad{rd};
      return rd->seq_next(first);
    }
    // Elements beyond the last one read are "trailing characters" (or a "trailing comma").
    bool close() {
      rd->leave();
      return rd->seq_end();
    }
  };

  int open(Obj* obj, Seq* seq, const Expect& expect) const {
    int c = rd->peek_ws();
    if (c == '{' && obj != nullptr) {
      if (!rd->enter()) return -1;
      rd->eat();
      *obj = Obj{rd};
      return 0;
    }
    if (c == '[' && seq != nullptr) {
      if (!rd->enter()) return -1;
      rd->eat();
      *seq = Seq{rd};
      return 1;
    }
    invalid_type(expect.text());
    return -1;
  }
};

// The buffered-content road: one node of a held value. `from` lets an array be read from a later
// element on (the members after an internally tagged array's tag).
//
// `parsed` says where the content came from. Held content is a value kept as it came, to be read
// later (a payload met before its tag). A parsed value is a whole document the page sent, already
// parsed with its keys in byte order and the later of two equal keys standing (settle_parsed): its
// readers word a few faults as a parsed value's, and take a name only as a name, never as its
// position. Where a parsed value holds a tagged record, that record's own content is read as held.
struct ContentRoad {
  static constexpr bool is_text = false;
  static constexpr bool is_content = true;
  const Content* node;
  Failure* failure;
  std::uint32_t from = 0;
  bool parsed = false;

  // The same node read as held content.
  ContentRoad as_held() const { return ContentRoad{node, failure, 0, false}; }

  Found found() const { return node->found(); }
  bool fail(std::string message) const { return failure->fail(std::move(message)); }
  bool invalid_type(std::string_view expected) const { return fail(json::invalid_type(found(), expected)); }
  int take_null() const { return node->is_null() ? 1 : 0; }
  bool read_str(std::string_view& out) const {
    if (const auto* s = std::get_if<std::string>(&node->node)) {
      out = *s;
      return true;
    }
    return invalid_type("a string");
  }
  bool read_string(std::string& out) const {
    std::string_view s;
    if (!read_str(s)) return false;
    out.assign(s);
    return true;
  }
  bool read_bool(bool& out) const {
    if (const auto* b = std::get_if<bool>(&node->node)) {
      out = *b;
      return true;
    }
    return invalid_type("a boolean");
  }
  bool read_number(Number& out, std::string_view expected) const {
    if (const auto* u = std::get_if<std::uint64_t>(&node->node)) {
      out.kind = Number::Kind::u64;
      out.u = *u;
    } else if (const auto* i = std::get_if<std::int64_t>(&node->node)) {
      out.kind = Number::Kind::i64;
      out.i = *i;
    } else if (const auto* f = std::get_if<double>(&node->node)) {
      out.kind = Number::Kind::f64;
      out.f = *f;
    } else {
      return invalid_type(expected);
    }
    return true;
  }
  bool skip() const { return true; }
  bool buffer(Content& out) const {
    out = *node;
    return true;
  }

  struct Obj {
    const Content::Map* map = nullptr;
    Failure* failure = nullptr;
    bool parsed = false;
    std::size_t at = 0;
    int next(std::string_view& key) {
      if (at == map->size()) return 0;
      key = (*map)[at].first;
      return 1;
    }
    bool value(ContentRoad& out) {
      out = ContentRoad{&(*map)[at++].second, failure, 0, parsed};
      return true;
    }
    bool skip() {
      ++at;
      return true;
    }
    bool close() { return true; }
  };
  struct Seq {
    const Content::Seq* seq = nullptr;
    Failure* failure = nullptr;
    bool parsed = false;
    std::size_t start = 0;
    std::size_t at = 0;
    int next(ContentRoad& out) {
      if (at == seq->size()) return 0;
      out = ContentRoad{&(*seq)[at++], failure, 0, parsed};
      return 1;
    }
    // Elements left over: "invalid length N, expected K elements in sequence"; in a parsed value
    // "invalid length N, expected fewer elements in array".
    bool close() {
      if (at == seq->size()) return true;
      if (parsed) return failure->fail(invalid_length(seq->size(), "fewer elements in array"));
      std::size_t read = at - start;
      return failure->fail(invalid_length(seq->size() - start, elements_in_sequence(read)));
    }
  };

  int open(Obj* obj, Seq* seq, const Expect& expect) const {
    if (const auto* m = std::get_if<Content::Map>(&node->node); m != nullptr && obj != nullptr) {
      *obj = Obj{m, failure, parsed};
      return 0;
    }
    if (const auto* s = std::get_if<Content::Seq>(&node->node); s != nullptr && seq != nullptr) {
      *seq = Seq{s, failure, parsed, from, from};
      return 1;
    }
    invalid_type(expect.text());
    return -1;
  }
};

}  // namespace velk::core::json

// Value trees: their text form, and their conversion from buffered content.
#include "core/json/tree.hpp"

namespace velk::core::json {

std::string tree_to_text(const nlohmann::json& tree) {
  std::string out;
  CompactWriter w(out);
  Codec<nlohmann::json>::write(w, tree);
  return out;
}

nlohmann::json tree_from_content(const Content& content) {
  struct Convert {
    nlohmann::json operator()(const Content::Null&) const { return nullptr; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(std::uint64_t u) const { return u; }
    nlohmann::json operator()(std::int64_t i) const { return i; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(const std::string& s) const { return s; }
    nlohmann::json operator()(const Content::Seq& seq) const {
      auto a = nlohmann::json::array();
      for (const auto& e : seq) a.push_back(tree_from_content(e));
      return a;
    }
    nlohmann::json operator()(const Content::Map& map) const {
      auto o = nlohmann::json::object();
      for (const auto& [k, e] : map) o[k] = tree_from_content(e);
      return o;
    }
  };
  return std::visit(Convert{}, content.node);
}

namespace {

// Reads one value straight into a tree, with the same steps and failures as buffering.
bool read_tree(TextReader& rd, nlohmann::json& out) {
  int c = rd.peek_ws();
  switch (c) {
    case -1: return rd.fail_next(msg::eof_value);
    case 'n': rd.eat(); out = nullptr; return rd.ident("ull");
    case 't': rd.eat(); out = true; return rd.ident("rue");
    case 'f': rd.eat(); out = false; return rd.ident("alse");
    case '"': {
      rd.eat();
      std::string_view s;
      if (!rd.string(s)) return false;
      out = std::string(s);
      return true;
    }
    case '[': {
      if (!rd.enter()) return false;
      rd.eat();
      out = nlohmann::json::array();
      bool first = true;
      for (;;) {
        int more = rd.seq_next(first);
        if (more < 0) return false;
        if (more == 0) break;
        out.push_back(nullptr);
        if (!read_tree(rd, out.back())) return false;
      }
      rd.leave();
      return rd.seq_end();
    }
    case '{': {
      if (!rd.enter()) return false;
      rd.eat();
      out = nlohmann::json::object();
      bool first = true;
      for (;;) {
        int more = rd.map_next(first);
        if (more < 0) return false;
        if (more == 0) break;
        std::string_view k;
        if (!rd.map_key(k)) return false;
        nlohmann::json& slot = out[std::string(k)];
        slot = nullptr;
        if (!rd.map_colon() || !read_tree(rd, slot)) return false;
      }
      rd.leave();
      return rd.map_end();
    }
    default: break;
  }
  if (c == '-' || (c >= '0' && c <= '9')) {
    Number n;
    if (!rd.number(n)) return false;
    switch (n.kind) {
      case Number::Kind::u64: out = n.u; break;
      case Number::Kind::i64: out = n.i; break;
      case Number::Kind::f64: out = n.f; break;
    }
    return true;
  }
  return rd.fail_next(msg::expected_value);
}

}  // namespace

Result<nlohmann::json> tree_from_text(std::string_view text) {
  TextReader rd(text);
  nlohmann::json out;
  if (!read_tree(rd, out) || !rd.finish()) return std::unexpected(rd.take_error());
  return out;
}

Content content_from_tree(const nlohmann::json& tree) {
  using T = nlohmann::json::value_t;
  Content c;
  switch (tree.type()) {
    case T::boolean: c.node = tree.get<bool>(); break;
    case T::number_unsigned: c.node = tree.get<std::uint64_t>(); break;
    case T::number_integer: {
      auto i = tree.get<std::int64_t>();
      if (i >= 0) {
        c.node = static_cast<std::uint64_t>(i);
      } else {
        c.node = i;
      }
      break;
    }
    case T::number_float: c.node = tree.get<double>(); break;
    case T::string: c.node = tree.get_ref<const std::string&>(); break;
    case T::array: {
      Content::Seq seq;
      seq.reserve(tree.size());
      for (const auto& e : tree) seq.push_back(content_from_tree(e));
      c.node = std::move(seq);
      break;
    }
    case T::object: {
      Content::Map map;
      map.reserve(tree.size());
      for (auto it = tree.begin(); it != tree.end(); ++it) map.emplace_back(it.key(), content_from_tree(it.value()));
      c.node = std::move(map);
      break;
    }
    default: break;  // null, and the binary and discarded kinds no JSON text produces
  }
  return c;
}

}  // namespace velk::core::json

// The value-tree road: numbers and descriptions of tree nodes, and the tree's text form.
#include "core/json/tree.hpp"

namespace velk::core::json {

Found found_in_tree(const nlohmann::json& node) {
  using T = nlohmann::json::value_t;
  switch (node.type()) {
    case T::boolean: return Found::of_bool(node.get<bool>());
    case T::number_unsigned: return Found::of_u64(node.get<std::uint64_t>());
    case T::number_integer: {
      auto i = node.get<std::int64_t>();
      return i >= 0 ? Found::of_u64(static_cast<std::uint64_t>(i)) : Found::of_i64(i);
    }
    case T::number_float: return Found::of_f64(node.get<double>());
    case T::string: return Found::of_string(node.get_ref<const std::string&>());
    case T::array: return Found::sequence();
    case T::object: return Found::map();
    default: return Found::null();
  }
}

bool TreeRoad::read_number(Number& out, std::string_view expected) const {
  using T = nlohmann::json::value_t;
  switch (node->type()) {
    case T::number_unsigned:
      out.kind = Number::Kind::u64;
      out.u = node->get<std::uint64_t>();
      return true;
    case T::number_integer: {
      auto i = node->get<std::int64_t>();
      if (i >= 0) {
        out.kind = Number::Kind::u64;
        out.u = static_cast<std::uint64_t>(i);
      } else {
        out.kind = Number::Kind::i64;
        out.i = i;
      }
      return true;
    }
    case T::number_float:
      out.kind = Number::Kind::f64;
      out.f = node->get<double>();
      return true;
    default: return invalid_type(expected);
  }
}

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

}  // namespace velk::core::json

// Buffered content: what a message says of it, and its conversion from a value tree.
#include "core/json/content.hpp"

#include <nlohmann/json.hpp>

namespace velk::core::json {

Found Content::found() const {
  struct Describe {
    Found operator()(const Null&) const { return Found::null(); }
    Found operator()(bool b) const { return Found::of_bool(b); }
    Found operator()(std::uint64_t u) const { return Found::of_u64(u); }
    Found operator()(std::int64_t i) const { return Found::of_i64(i); }
    Found operator()(double d) const { return Found::of_f64(d); }
    Found operator()(const std::string& s) const { return Found::of_string(s); }
    Found operator()(const Seq&) const { return Found::sequence(); }
    Found operator()(const Map&) const { return Found::map(); }
  };
  return std::visit(Describe{}, node);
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

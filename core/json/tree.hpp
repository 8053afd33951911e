// Value trees (nlohmann::json, keys in byte order, each once) for the shell's window commands: records
// read from a tree as parsed values, written into one through their text, and the tree's own text
// form through this layer's reader and writer.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json.hpp"

namespace velk::core::json {

// The value tree as buffered content: keys in the tree's order. Cannot fail.
Content content_from_tree(const nlohmann::json& tree);

// Buffered content as a tree: the later of two repeated keys wins.
nlohmann::json tree_from_content(const Content& content);

// A member that holds any JSON value as a tree.
template <>
struct Codec<nlohmann::json> {
  template <class W>
  static void write(W& w, const nlohmann::json& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
      case T::boolean: w.boolean(v.get<bool>()); break;
      case T::number_unsigned: w.u64(v.get<std::uint64_t>()); break;
      case T::number_integer: w.i64(v.get<std::int64_t>()); break;
      case T::number_float: w.f64(v.get<double>()); break;
      case T::string: w.string(v.get_ref<const std::string&>()); break;
      case T::array:
        w.begin_array();
        for (const auto& e : v) write(w, e);
        w.end_array();
        break;
      case T::object:
        w.begin_object();
        for (auto it = v.begin(); it != v.end(); ++it) {
          w.key(it.key());
          write(w, it.value());
        }
        w.end_object();
        break;
      default: w.null(); break;
    }
  }
  template <class R>
  static bool read(R r, nlohmann::json& out) {
    Content c;
    if (!r.buffer(c)) return false;
    out = tree_from_content(c);
    return true;
  }
};

// A whole document read into a tree: the later of two repeated keys wins; the nesting budget and
// every failure text are the text reader's.
Result<nlohmann::json> tree_from_text(std::string_view text);

// One record from a value tree, read as the parsed value it is; the failure is the message alone.
template <class T>
Result<T> from_tree(const nlohmann::json& tree) {
  return from_parsed_value<T>(content_from_tree(tree));
}

// A record as a value tree, through its text; fails only for a path that is not valid Unicode.
template <class T>
Result<nlohmann::json> to_tree(const T& value) {
  std::string text;
  if (auto written = write_text(value, text); !written) return std::unexpected(written.error());
  return tree_from_text(text);
}

// A tree's compact text: keys in the tree's (byte) order, doubles in the writer's layout.
std::string tree_to_text(const nlohmann::json& tree);

}  // namespace velk::core::json

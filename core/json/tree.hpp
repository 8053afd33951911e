// The value-tree road (nlohmann::json, keys in byte order, each once): reading records from a
// tree, writing records into one, and the tree's own text form through this layer's reader and writer.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/json/json.hpp"

namespace velk::core::json {

// What a message says of a tree node.
Found found_in_tree(const nlohmann::json& node);

struct TreeRoad {
  static constexpr bool is_text = false;
  static constexpr bool is_content = false;
  const nlohmann::json* node;
  Failure* failure;

  Found found() const { return found_in_tree(*node); }
  bool fail(std::string message) const { return failure->fail(std::move(message)); }
  bool invalid_type(std::string_view expected) const { return fail(json::invalid_type(found(), expected)); }
  int take_null() const { return node->is_null() ? 1 : 0; }
  bool is_string() const { return node->is_string(); }
  std::string_view string_view() const { return node->get_ref<const std::string&>(); }
  bool is_object() const { return node->is_object(); }
  std::size_t object_size() const { return node->size(); }
  std::pair<std::string_view, TreeRoad> only_member() const {
    auto it = node->begin();
    return {std::string_view(it.key()), TreeRoad{&it.value(), failure}};
  }
  bool read_str(std::string_view& out) const {
    if (!node->is_string()) return invalid_type("a string");
    out = string_view();
    return true;
  }
  bool read_string(std::string& out) const {
    if (!node->is_string()) return invalid_type("a string");
    out = node->get_ref<const std::string&>();
    return true;
  }
  bool read_bool(bool& out) const {
    if (!node->is_boolean()) return invalid_type("a boolean");
    out = node->get<bool>();
    return true;
  }
  bool read_number(Number& out, std::string_view expected) const;
  bool skip() const { return true; }
  bool buffer(Content& out) const {
    out = content_from_tree(*node);
    return true;
  }

  struct Obj {
    nlohmann::json::const_iterator it, end;
    Failure* failure = nullptr;
    int next(std::string_view& key) {
      if (it == end) return 0;
      key = it.key();
      return 1;
    }
    bool value(TreeRoad& out) {
      out = TreeRoad{&it.value(), failure};
      ++it;
      return true;
    }
    bool skip() {
      ++it;
      return true;
    }
    bool close() { return true; }
  };
  struct Seq {
    const nlohmann::json* array = nullptr;
    Failure* failure = nullptr;
    std::size_t at = 0;
    int next(TreeRoad& out) {
      if (at == array->size()) return 0;
      out = TreeRoad{&(*array)[at++], failure};
      return 1;
    }
    // Elements left over: "invalid length N, expected fewer elements in array".
    bool close() {
      if (at == array->size()) return true;
      return failure->fail(invalid_length(array->size(), "fewer elements in array"));
    }
  };

  int open(Obj* obj, Seq* seq, const Expect& expect) const {
    if (node->is_object() && obj != nullptr) {
      *obj = Obj{node->cbegin(), node->cend(), failure};
      return 0;
    }
    if (node->is_array() && seq != nullptr) {
      *seq = Seq{node, failure, 0};
      return 1;
    }
    invalid_type(expect.text());
    return -1;
  }
};

// Builds a tree with the writer's steps: keys sorted by their bytes, a repeated key replacing the
// earlier value; non-negative integers become unsigned numbers, doubles that are not finite null.
class TreeWriter {
 public:
  void begin_object() { push(nlohmann::json::object()); }
  void end_object() { stack_.pop_back(); }
  void begin_array() { push(nlohmann::json::array()); }
  void end_array() { stack_.pop_back(); }
  void key(std::string_view k) { key_.assign(k); }
  void string(std::string_view s) { place(nlohmann::json(std::string(s))); }
  void boolean(bool b) { place(nlohmann::json(b)); }
  void null() { place(nlohmann::json()); }
  void u64(std::uint64_t v) { place(nlohmann::json(v)); }
  void i64(std::int64_t v) {
    if (v >= 0) {
      place(nlohmann::json(static_cast<std::uint64_t>(v)));
    } else {
      place(nlohmann::json(v));
    }
  }
  void f64(double v) {
    if (!std::isfinite(v)) return null();
    place(nlohmann::json(v));
  }
  void fail(std::string_view message) {
    if (!error_) error_ = Error{std::string(message)};
  }
  const std::optional<Error>& error() const { return error_; }
  nlohmann::json take() { return std::move(root_); }

 private:
  nlohmann::json& place(nlohmann::json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return root_;
    }
    nlohmann::json& top = *stack_.back();
    if (top.is_object()) {
      nlohmann::json& slot = top[key_];
      slot = std::move(v);
      return slot;
    }
    top.push_back(std::move(v));
    return top.back();
  }
  void push(nlohmann::json v) { stack_.push_back(&place(std::move(v))); }

  nlohmann::json root_;
  std::vector<nlohmann::json*> stack_;
  std::string key_;
  std::optional<Error> error_;
};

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
    if constexpr (!R::is_text && !R::is_content) {
      out = *r.node;
      return true;
    } else {
      Content c;
      if (!r.buffer(c)) return false;
      out = tree_from_content(c);
      return true;
    }
  }
};

// One record from a value tree; the failure is the message alone.
template <class T>
Result<T> from_tree(const nlohmann::json& tree) {
  Failure failure;
  T out{};
  if (!Codec<T>::read(TreeRoad{&tree, &failure}, out)) return std::unexpected(std::move(failure.error));
  return out;
}

// A record as a value tree; fails only for a path that is not valid Unicode.
template <class T>
Result<nlohmann::json> to_tree(const T& value) {
  TreeWriter w;
  Codec<T>::write(w, value);
  if (w.error()) return std::unexpected(*w.error());
  return w.take();
}

// A tree's compact text: keys in the tree's (byte) order, doubles in the writer's layout.
std::string tree_to_text(const nlohmann::json& tree);

// A whole document read into a tree: the later of two repeated keys wins; the nesting budget and
// every failure text are the text reader's.
Result<nlohmann::json> tree_from_text(std::string_view text);

}  // namespace velk::core::json

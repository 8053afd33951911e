// Find, FindRequest and Criterion: which records of one table to work on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/test.hpp"
#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::find {

// The test's two keys ("test", "value") stand in the criterion's own object.
struct Criterion {
  std::string field;                      // a field ident, or "_id"
  std::optional<std::string> via{};       // a relationship of the find's table
  std::optional<std::string> variable{};  // a variable ident ("_var_...")
  std::optional<Test> variable_test{};    // the real test of a stored variable criterion
  Test test = test::Empty{};
  bool operator==(const Criterion&) const = default;
};

// Requests are OR-ed; the criteria of one request are AND-ed; omit requests take records out.
struct FindRequest {
  std::vector<Criterion> criteria{};
  bool omit = false;
  bool operator==(const FindRequest&) const = default;
};

struct Find {
  std::vector<FindRequest> requests{};
  bool operator==(const Find&) const = default;
};

constexpr auto describe(json::For<FindRequest>) {
  namespace j = json;
  return j::record("Request", j::member("criteria", &FindRequest::criteria, j::defaulted),
                   j::member("omit", &FindRequest::omit, j::defaulted));
}

constexpr auto describe(json::For<Find>) {
  return json::record("Find", json::member("requests", &Find::requests, json::defaulted));
}

}  // namespace velk::core::find

namespace velk::core::json {

// The test's two keys stand in the criterion's own object. The criterion's own keys are read as
// they come; every other key is held and, when the object ends, read as the test.
template <>
struct Codec<find::Criterion> {
  // The test's members are held and read as held, where a repeated one is refused: whatever the
  // text gives, the parsed value of the same text gives alike.
  static constexpr bool reads_as_parsed = true;
  template <class W>
  static void write(W& w, const find::Criterion& v) {
    w.begin_object();
    w.key("field");
    w.string(v.field);
    if (v.via) {
      w.key("via");
      w.string(*v.via);
    }
    if (v.variable) {
      w.key("variable");
      w.string(*v.variable);
    }
    if (v.variable_test) {
      w.key("variable_test");
      Codec<find::Test>::write(w, *v.variable_test);
    }
    write_test_members(w, v.test);
    w.end_object();
  }

  template <class R>
  static bool read(R r, find::Criterion& out) {
    typename R::Obj obj;
    if (r.open(&obj, nullptr, Expect{"struct ", "Criterion"}) < 0) return false;
    bool seen[4] = {};
    Content held{Content::Map{}};
    auto& kept = std::get<Content::Map>(held.node);
    for (;;) {
      std::string_view key;
      int more = obj.next(key);
      if (more < 0) return false;
      if (more == 0) break;
      std::size_t i = key == "field" ? 0 : key == "via" ? 1 : key == "variable" ? 2 : key == "variable_test" ? 3 : 4;
      R v;
      if (i == 4) {
        kept.emplace_back(std::string(key), Content{});
        if (!obj.value(v) || !v.buffer(kept.back().second)) return false;
        continue;
      }
      if (seen[i]) return r.fail(duplicate_field(key));
      seen[i] = true;
      if (!obj.value(v)) return false;
      bool ok = i == 0   ? Codec<std::string>::read(v, out.field)
                : i == 1 ? Codec<std::optional<std::string>>::read(v, out.via)
                : i == 2 ? Codec<std::optional<std::string>>::read(v, out.variable)
                         : read_variable_test(v, out.variable_test);
      if (!ok) return false;
    }
    if (!obj.close()) return false;
    if (!seen[0]) return r.fail(missing_field("field"));
    if (!seen[1]) out.via.reset();
    if (!seen[2]) out.variable.reset();
    if (!seen[3]) out.variable_test.reset();
    Failure failure;
    if (read_adjacent(ContentRoad{&held, &failure}, out.test, desc_of<find::Test>)) return true;
    return r.fail(std::move(failure.error.message));
  }

 private:
  template <class W>
  static void write_test_members(W& w, const find::Test& t) {
    w.key("test");
    w.string(find::test_names[t.index()]);
    std::visit(
        [&](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, find::test::Between>) {
            w.key("value");
            w.begin_object();
            w.key("from");
            Codec<value::Value>::write(w, kind.from);
            w.key("to");
            Codec<value::Value>::write(w, kind.to);
            w.end_object();
          } else if constexpr (requires { kind.value; }) {
            w.key("value");
            json::write(w, kind.value);
          }
        },
        t);
  }

  // A test of its own, read from the value held whole, as the criterion's own test is.
  template <class R>
  static bool read_variable_test(R v, std::optional<find::Test>& out) {
    int null = v.take_null();
    if (null < 0) return false;
    if (null == 1) {
      out.reset();
      return true;
    }
    Content held;
    if (!v.buffer(held)) return false;
    Failure failure;
    if (Codec<find::Test>::read(ContentRoad{&held, &failure}, out.emplace())) return true;
    return v.fail(std::move(failure.error.message));
  }
};

}  // namespace velk::core::json

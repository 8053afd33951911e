// Probes of a field type and of a rule: which keys a desk's request really carried.
#pragma once

#include <string>

#include "core/json/json.hpp"

namespace velk::core::schema {

// A member whose value is skipped unread: it only notes that the key was there (null included).
struct Presence {
  bool present = false;
  bool operator==(const Presence&) const = default;
  explicit operator bool() const { return present; }
};

// Read from JSON text only, never written; a sharing host reads a request a second time into
// these to tell a member a desk left out from one it sent.
struct FieldTypeShape {
  std::string kind;   // empty when the key is absent
  Presence currency;  // the key was there, whatever its value
  bool operator==(const FieldTypeShape&) const = default;
};

constexpr auto describe(json::For<FieldTypeShape>) {
  return json::record("FieldTypeShape", json::member("kind", &FieldTypeShape::kind, json::defaulted),
                      json::member("currency", &FieldTypeShape::currency, json::defaulted));
}

struct RuleShape {
  std::string rule;  // empty when the key is absent
  Presence several;
  Presence from;
  bool operator==(const RuleShape&) const = default;
};

constexpr auto describe(json::For<RuleShape>) {
  return json::record("RuleShape", json::member("rule", &RuleShape::rule, json::defaulted),
                      json::member("several", &RuleShape::several, json::defaulted),
                      json::member("from", &RuleShape::from, json::defaulted));
}

}  // namespace velk::core::schema

namespace velk::core::json {

template <>
struct Codec<schema::Presence> {
  // Probes are never written; a present mark stands for any value.
  template <class W>
  static void write(W& w, const schema::Presence&) {
    w.null();
  }
  template <class R>
  static bool read(R r, schema::Presence& out) {
    out.present = true;
    return r.skip();
  }
};

}  // namespace velk::core::json

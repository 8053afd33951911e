// The JSON form of a database fingerprint, as a snapshot carries it: maps in byte order of their
// keys, a column's default under "default", each catalog field as [field ident, type tag].
#pragma once

#include "core/db/integrity/fingerprint.hpp"
#include "core/json/json.hpp"

namespace velk::core::db {

constexpr auto describe(json::For<ColumnShape>) {
  return json::record("ColumnShape", json::member("name", &ColumnShape::name),
                      json::member("declared_type", &ColumnShape::declared_type),
                      json::member("not_null", &ColumnShape::not_null),
                      json::member("default", &ColumnShape::default_value, json::defaulted),
                      json::member("primary_key", &ColumnShape::primary_key));
}

constexpr auto describe(json::For<Fingerprint>) {
  return json::record("Fingerprint", json::member("row_counts", &Fingerprint::row_counts),
                      json::member("numeric_sums", &Fingerprint::numeric_sums),
                      json::member("schema", &Fingerprint::schema), json::member("catalog", &Fingerprint::catalog));
}

}  // namespace velk::core::db

namespace velk::core::json {

template <>
struct Codec<db::FieldTag> {
  template <class W>
  static void write(W& w, const db::FieldTag& v) {
    w.begin_array();
    w.string(v.ident);
    w.string(v.type);
    w.end_array();
  }
  template <class R>
  static bool read(R r, db::FieldTag& out) {
    typename R::Seq seq;
    if (r.open(nullptr, &seq, Expect{"a tuple of size 2"}) < 0) return false;
    std::string* parts[] = {&out.ident, &out.type};
    for (std::size_t i = 0; i < 2; ++i) {
      R e;
      int more = seq.next(e);
      if (more < 0) return false;
      if (more == 0) return seq.close() && r.fail(invalid_length(i, "a tuple of size 2"));
      if (!e.read_string(*parts[i])) return false;
    }
    return seq.close();
  }
};

}  // namespace velk::core::json

// The JSON form of a database fingerprint: written in key order and read back whole.
#include "core/db/integrity/fingerprint_json.hpp"

#include <gtest/gtest.h>

namespace velk::core::db {
namespace fingerprint_json_test {

std::string written(const Fingerprint& value) {
  std::string out;
  EXPECT_TRUE(json::write_text(value, out).has_value());
  return out;
}

TEST(FingerprintJson, WritesMapsInKeyOrderAndReadsBack) {
  Fingerprint f;
  f.row_counts = {{"b", 2}, {"_sys_meta", 5}};
  f.numeric_sums = {{"b.n", -3}};
  f.schema = {
      {"b", {ColumnShape{"n", "bigint", false, std::nullopt, false}, ColumnShape{"id", "INTEGER", true, "0", true}}}};
  f.catalog = {{"b", {FieldTag{"n", "integer"}}}};
  std::string text = written(f);
  EXPECT_EQ(text, R"({"row_counts":{"_sys_meta":5,"b":2},"numeric_sums":{"b.n":-3},"schema":{"b":[)"
                  R"({"name":"n","declared_type":"bigint","not_null":false,"default":null,"primary_key":false},)"
                  R"({"name":"id","declared_type":"INTEGER","not_null":true,"default":"0","primary_key":true}]},)"
                  R"("catalog":{"b":[["n","integer"]]}})");
  EXPECT_EQ(*json::from_text<Fingerprint>(text), f);
  EXPECT_FALSE(json::from_text<ColumnShape>(R"({"name":"n","declared_type":"","not_null":false})").has_value());
  EXPECT_TRUE(json::from_text<ColumnShape>(R"({"name":"n","declared_type":"","not_null":false,"primary_key":true})")
                  .has_value());
  EXPECT_EQ(json::from_text<Fingerprint>(R"({"row_counts":{"a":1,"a":2},"numeric_sums":{},"schema":{},"catalog":{}})")
                ->row_counts.at("a"),
            2);
  EXPECT_FALSE(
      json::from_text<Fingerprint>(R"({"row_counts":{},"numeric_sums":{},"schema":{},"catalog":{"b":[["n"]]}})")
          .has_value());
}

}  // namespace fingerprint_json_test
}  // namespace velk::core::db

// FormulaMeaning: what a formula written on a table works out and what it reads.
#pragma once

#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

struct FormulaMeaning {
  FieldType field_type;
  std::string describes;                // the type in words: "text", "a whole number", ...
  std::vector<std::string> uses;        // idents of the table's fields it reads, each once
  std::vector<std::string> summarises;  // names of the relationships it summarises
  bool operator==(const FormulaMeaning&) const = default;
};

constexpr auto describe(json::For<FormulaMeaning>) {
  using json::member;
  return json::record("FormulaMeaning", member("field_type", &FormulaMeaning::field_type),
                      member("describes", &FormulaMeaning::describes), member("uses", &FormulaMeaning::uses),
                      member("summarises", &FormulaMeaning::summarises, json::defaulted));
}

}  // namespace velk::core::schema

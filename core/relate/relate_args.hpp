// The arguments of save_relationship and delete_relationship.
#pragma once

#include <string>

#include "core/relate/relationship.hpp"
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::relate {

struct SaveRelationshipArgs {
  Relationship relationship;
  bool operator==(const SaveRelationshipArgs&) const = default;
};

struct DeleteRelationshipArgs {
  std::string name;
  bool take_dependants = false;  // always written
  bool operator==(const DeleteRelationshipArgs&) const = default;
};

constexpr auto describe(json::For<SaveRelationshipArgs>) {
  return json::record("SaveRelationship", json::member("relationship", &SaveRelationshipArgs::relationship));
}

// take_dependants is always written, and false when missing.
constexpr auto describe(json::For<DeleteRelationshipArgs>) {
  namespace j = json;
  return j::record("DeleteRelationship", j::member("name", &DeleteRelationshipArgs::name),
                   j::member("take_dependants", &DeleteRelationshipArgs::take_dependants, j::defaulted));
}

}  // namespace velk::core::relate

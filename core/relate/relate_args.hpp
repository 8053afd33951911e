// The arguments of save_relationship and delete_relationship.
#pragma once

#include <string>

#include "core/relate/relationship.hpp"

namespace velk::core {

struct SaveRelationshipArgs {
  Relationship relationship;
  bool operator==(const SaveRelationshipArgs&) const = default;
};

struct DeleteRelationshipArgs {
  std::string name;
  bool take_dependants = false;  // always written
  bool operator==(const DeleteRelationshipArgs&) const = default;
};

}  // namespace velk::core

// The caller's rights on one table, as the table's record tells the page.
#pragma once

#include <optional>

#include "core/json/json.hpp"

namespace velk::core::access {

struct RecordRights {
  bool create = false;
  bool update = false;
  bool del = false;              // "delete"
  std::optional<bool> narrowed;  // left out when not told (older hosts)
  bool operator==(const RecordRights&) const = default;
};
constexpr auto describe(json::For<RecordRights>) {
  return json::record("RecordRights", json::member("create", &RecordRights::create),
                      json::member("update", &RecordRights::update), json::member("delete", &RecordRights::del),
                      json::member("narrowed", &RecordRights::narrowed, json::omit_default));
}

}  // namespace velk::core::access

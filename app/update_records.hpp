// The update feed's version manifest and the answers of check_for_update and update_keeper.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

struct Latest {
  std::string version;
  std::string url;
  std::string notes;
  bool operator==(const Latest&) const = default;
};
constexpr auto describe(json::For<Latest>) {
  return json::record("Latest",
                      json::member("version", &Latest::version),
                      json::member("url", &Latest::url),
                      json::member("notes", &Latest::notes, json::defaulted));
}

enum class UpdateKeeper { flathub };
constexpr auto describe(json::For<UpdateKeeper>) { return json::names<UpdateKeeper>("UpdateKeeper", "flathub"); }

// null: nothing new; an offer {version, url, notes}; or {"managed": keeper}.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string notes;
  bool operator==(const UpdateOffer&) const = default;
};
constexpr auto describe(json::For<UpdateOffer>) {
  return json::record("UpdateOffer",
                      json::member("version", &UpdateOffer::version),
                      json::member("url", &UpdateOffer::url),
                      json::member("notes", &UpdateOffer::notes));
}
struct UpdateManaged {
  UpdateKeeper managed = UpdateKeeper::flathub;
  bool operator==(const UpdateManaged&) const = default;
};
constexpr auto describe(json::For<UpdateManaged>) {
  return json::record("UpdateManaged",
                      json::member("managed", &UpdateManaged::managed));
}
using UpdateAnswer = std::optional<std::variant<UpdateOffer, UpdateManaged>>;

}  // namespace velk::app

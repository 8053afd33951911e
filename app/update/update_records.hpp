// The update feed's version manifest and the answers of check_for_update and update_keeper.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/expected.hpp"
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
  return json::record("Latest", json::member("version", &Latest::version), json::member("url", &Latest::url),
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
  return json::record("UpdateOffer", json::member("version", &UpdateOffer::version),
                      json::member("url", &UpdateOffer::url), json::member("notes", &UpdateOffer::notes));
}
struct UpdateManaged {
  UpdateKeeper managed = UpdateKeeper::flathub;
  bool operator==(const UpdateManaged&) const = default;
};
constexpr auto describe(json::For<UpdateManaged>) {
  return json::record("UpdateManaged", json::member("managed", &UpdateManaged::managed));
}
using UpdateAnswer = std::optional<std::variant<UpdateOffer, UpdateManaged>>;

}  // namespace velk::app

namespace velk::app {

// The answer of check_for_update: null, the offer, or {"managed":"flathub"}.
std::string update_answer_text(const UpdateAnswer& answer);

// The manifest's body read as Latest: one JSON object, nothing but white space after it.
core::json::Result<Latest> read_latest(std::string_view body);

// What the feed's manifest means for a program of version `own`: nothing new, an offer (version and
// notes trimmed, url as given), or one of the check's two failures.
velk::Expected<UpdateAnswer, std::string> answer_from_manifest(std::string_view body, std::string_view own);

inline constexpr std::string_view update_unreachable = "the downloads site could not be reached";
inline constexpr std::string_view update_not_a_manifest =
    "the downloads site answered with something that is not a version manifest";

}  // namespace velk::app

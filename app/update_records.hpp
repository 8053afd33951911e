// The update feed's version manifest and the answers of check_for_update and update_keeper.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace velk::app {

struct Latest {
  std::string version;
  std::string url;
  std::string notes;
  bool operator==(const Latest&) const = default;
};

enum class UpdateKeeper { flathub };

// null: nothing new; an offer {version, url, notes}; or {"managed": keeper}.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string notes;
  bool operator==(const UpdateOffer&) const = default;
};
struct UpdateManaged {
  UpdateKeeper managed = UpdateKeeper::flathub;
  bool operator==(const UpdateManaged&) const = default;
};
using UpdateAnswer = std::optional<std::variant<UpdateOffer, UpdateManaged>>;

}  // namespace velk::app

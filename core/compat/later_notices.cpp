// The notices each release reads.
#include "core/compat/later_notices.hpp"

#include <algorithm>
#include <variant>

namespace velk::core::compat {

DeskVersion notice_since(const Notice& notice) {
  if (std::holds_alternative<notice::RestoreWaiting>(notice) ||
      std::holds_alternative<notice::RestoreWithdrawn>(notice))
    return versions::v1_7_5;
  return versions::v1_4_1;
}

void drop_later_notices(News& news, DeskVersion desk) {
  std::erase_if(news.notices, [desk](const Notice& notice) { return notice_since(notice) > desk; });
}

}  // namespace velk::core::compat

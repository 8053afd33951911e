// The notices each release reads.
#include "core/compat/later_notices.hpp"

#include <algorithm>
#include <array>
#include <variant>

namespace velk::core::compat {
namespace {

using namespace versions;

// By the kinds' index order (core/protocol/notice.hpp). The restore's two came after builds that
// already said 1.7.5, whose readers refuse a news answer that holds either.
constexpr std::array<DeskVersion, std::variant_size_v<Notice::variant>> notice_kinds_since{
    v1_4_1, v1_4_1, v1_4_1, v1_4_1, v1_4_1, v1_4_1, v1_4_1, v1_4_1, v1_4_1,
    v1_7_6,  // restore_waiting
    v1_7_6,  // restore_withdrawn
};
static_assert(std::variant_size_v<Notice::variant> == 11, "a new kind of notice names its release here");
static_assert(std::ranges::max(notice_kinds_since) <= program,
              "a notice names a later version than this program's own: raise it in CMakeLists.txt");

}  // namespace

DeskVersion notice_since(const Notice& notice) { return notice_kinds_since[notice.index()]; }

void drop_later_notices(News& news, DeskVersion desk) {
  std::erase_if(news.notices, [desk](const Notice& notice) { return notice_since(notice) > desk; });
}

}  // namespace velk::core::compat

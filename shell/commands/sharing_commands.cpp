// The sharing commands of a window that shares its database: status, starting and stopping,
// the pairing code, and the desks connected now. A sharing failure reaches the page as its text.
#include "app/sharing/sharing_records.hpp"
#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

template <class T>
Answer<T> sharing_answer(std::expected<T, app::SharingError> result) {
  if (!result) return refused(app::sharing_error_text(result.error()));
  return std::move(*result);
}

template <class Step>
auto on_desk(CallContext& call, Step step) -> decltype(step(std::declval<app::Desk&>())) {
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return refused(window_closed_text);
  return step(*desk);
}

}  // namespace

Answer<app::SharingStatus> handle_sharing_status(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<app::SharingStatus> { return desk.sharing_status(); });
}
Answer<app::SharingStatus> handle_start_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.start_sharing()); });
}
Answer<app::SharingStatus> handle_stop_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<app::SharingStatus> { return desk.stop_sharing(); });
}
Answer<app::SharingStatus> handle_begin_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.begin_pairing()); });
}
Answer<app::SharingStatus> handle_cancel_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_answer(desk.cancel_pairing()); });
}
Answer<std::vector<app::DeskListing>> handle_connected_desks(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) -> Answer<std::vector<app::DeskListing>> { return desk.connected_desks(); });
}

}  // namespace velk::shell

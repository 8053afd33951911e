// The sharing commands of a window that shares its database: status, starting and stopping,
// the pairing code, and the desks connected now. A sharing failure reaches the page as its text.
#include "app/sharing/sharing_records.hpp"
#include "core/json/tree.hpp"
#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

template <class T>
Reply record_reply(const T& record) {
  auto tree = core::json::to_tree(record);
  if (!tree) return Reply::reject(Json(tree.error().text()));
  return Reply::resolve(std::move(*tree));
}

template <class T>
Reply sharing_reply(const std::expected<T, app::SharingError>& result) {
  if (!result) return Reply::reject(Json(app::sharing_error_text(result.error())));
  return record_reply(*result);
}

template <class Step>
Reply on_desk(CallContext& call, Step step) {
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return Reply::reject(Json(std::string(window_closed_text)));
  return step(*desk);
}

}  // namespace

Reply handle_sharing_status(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return record_reply(desk.sharing_status()); });
}
Reply handle_start_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_reply(desk.start_sharing()); });
}
Reply handle_stop_sharing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return record_reply(desk.stop_sharing()); });
}
Reply handle_begin_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_reply(desk.begin_pairing()); });
}
Reply handle_cancel_pairing(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return sharing_reply(desk.cancel_pairing()); });
}
Reply handle_connected_desks(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return record_reply(desk.connected_desks()); });
}

}  // namespace velk::shell

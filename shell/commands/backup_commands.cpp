// The backup and restore commands of a window: the status, the restore points, examining,
// staging and cancelling. Their failures reach the page as the error's English text.
#include "app/window_errors.hpp"
#include "core/json/tree.hpp"
#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

template <class T>
Reply answer(const std::expected<T, app::WindowError>& result) {
  if (!result) return Reply::reject(Json(app::window_error_text(result.error())));
  if constexpr (std::is_void_v<T>) {
    return Reply::resolve();
  } else {
    auto tree = core::json::to_tree(*result);
    if (!tree) return Reply::reject(Json(tree.error().text()));
    return Reply::resolve(std::move(*tree));
  }
}

// The steps need the app's desk; a handle without one has nothing open.
template <class Step>
Reply on_desk(CallContext& call, Step step) {
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return Reply::reject(Json(app::window_error_text(app::window_error::NothingOpen{})));
  return answer(step(*desk));
}

}  // namespace

Reply handle_backup_status(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.backup_status(); });
}
Reply handle_restore_points(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.restore_points(); });
}
Reply handle_examine_restore_point(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.examine_restore_point(call.args.text("stamp")); });
}
Reply handle_stage_restore(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.stage_restore(call.args.text("stamp")); });
}
Reply handle_cancel_restore(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.cancel_restore(); });
}

}  // namespace velk::shell

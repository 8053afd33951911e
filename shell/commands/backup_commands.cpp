// The backup and restore commands of a window: the status, the restore points, examining,
// staging and cancelling, and the copies of other databases of this file name. A refusal said in
// the person's words reaches the page with its key; other failures as the error's English text.
#include "app/window_errors.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {
namespace {

template <class T>
auto answer(velk::Expected<T, app::WindowError> result) -> Answer<std::conditional_t<std::is_void_v<T>, Nothing, T>> {
  if (!result) {
    const auto* backup = std::get_if<app::window_error::Backup>(&result.error());
    if (std::holds_alternative<app::window_error::MessageWithSaid>(result.error()) || (backup && backup->said))
      return refused(app::open_error_reply(result.error()));
    return refused(app::window_error_text(result.error()));
  }
  if constexpr (std::is_void_v<T>) {
    return Nothing{};
  } else {
    return std::move(*result);
  }
}

// The steps need the app's desk; a handle without one has nothing open.
template <class Step>
auto on_desk(CallContext& call, Step step) -> decltype(answer(step(std::declval<app::Desk&>()))) {
  app::Desk* desk = call.desk->app_desk();
  if (desk == nullptr) return refused(app::window_error_text(app::window_error::NothingOpen{}));
  return answer(step(*desk));
}

}  // namespace

Answer<std::optional<core::backup::BackupStatus>> handle_backup_status(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.backup_status(); });
}
Answer<core::backup::RestorePoints> handle_restore_points(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.restore_points(); });
}
Answer<core::backup::RestorePoints> handle_offsite_restore_points(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.offsite_restore_points(); });
}
Answer<core::backup::StagedRestore> handle_examine_restore_point(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.examine_restore_point(call.args.text("stamp")); });
}
Answer<core::backup::PendingRestore> handle_stage_restore(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.stage_restore(call.args.text("stamp")); });
}
Answer<Nothing> handle_cancel_restore(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.cancel_restore(); });
}

Answer<core::backup::OtherCopies> handle_other_copies(CallContext& call) {
  return on_desk(call, [](app::Desk& desk) { return desk.other_copies(); });
}
Answer<core::backup::StagedRestore> handle_examine_other_copy(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.examine_other_copy(call.args.text("copy")); });
}
Answer<core::backup::PendingRestore> handle_stage_other_copy(CallContext& call) {
  return on_desk(call, [&](app::Desk& desk) { return desk.stage_other_copy(call.args.text("copy")); });
}
// A new database file is made only where the person chose; once made, it may be opened.
Answer<std::string> handle_restore_other_copy_as_new(CallContext& call) {
  const std::string path = call.args.path("path");
  if (!call.shell.windows().may_write(path)) return refused(ungranted_path_message(path));
  auto written =
      on_desk(call, [&](app::Desk& desk) { return desk.restore_other_copy_as_new(call.args.text("copy"), path); });
  if (written) call.shell.windows().grant_open(path);
  return written;
}

}  // namespace velk::shell

// The window commands: closing, title, size, full screen, zoom, keys, dialog texts, arrivals.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "shell/commands/handlers.hpp"

namespace velk::shell {
namespace {

Reply from(const HostResult& result) {
  if (!result) return Reply::reject(result.error());
  return Reply::resolve();
}

}  // namespace

Reply handle_close_asking(CallContext& call) {
  call.shell.closing().asking(call.label);
  return Reply::resolve();
}

Reply handle_close_cancelled(CallContext& call) {
  call.shell.closing().cancelled(call.label);
  return Reply::resolve();
}

Reply handle_close_window(CallContext& call) { return from(call.shell.host().destroy_window(call.label)); }

Reply handle_set_window_title(CallContext& call) {
  return from(call.shell.host().set_title(call.label, call.args.text("title")));
}

Reply handle_set_window_min_width(CallContext& call) {
  const double width = call.args.number("width");
  if (std::isnan(width)) return Reply::resolve();
  const int clamped = static_cast<int>(std::clamp(width, 600.0, 1200.0));
  return from(call.shell.host().set_min_size(call.label, clamped, 600));
}

Reply handle_toggle_full_screen(CallContext& call) {
  auto now = call.shell.host().is_full_screen(call.label);
  if (!now) return Reply::reject(now.error());
  if (auto set = call.shell.host().set_full_screen(call.label, !*now); !set) return Reply::reject(set.error());
  return Reply::resolve(!*now);
}

Reply handle_set_zoom(CallContext& call) {
  return from(call.shell.host().set_zoom(call.label, call.args.number("factor")));
}

Reply handle_set_print_page(CallContext& call) {
  const PrintPage page{.paper = call.args.text("paper"),
                       .orientation = call.args.text("orientation"),
                       .margin_mm = call.args.number("margin")};
  return from(call.shell.host().set_print_page(call.label, page));
}

Reply handle_desktop_text_scale(CallContext& call) {
  if (auto scale = call.shell.host().desktop_text_scale()) return Reply::resolve(*scale);
  return Reply::resolve();
}

Reply handle_take_function_keys(CallContext& call) {
  call.shell.taken().take(call.label, accepted_function_keys(call.args.text_list("keys")));
  return Reply::resolve();
}

Reply handle_set_shell_words(CallContext& call) {
  auto words = read_shell_words(call.args.value("said"));
  if (!words) {
    return Reply::reject(invalid_args_text("set_shell_words", "said", words.error()));
  }
  call.shell.words().replace(std::move(*words));
  return Reply::resolve();
}

Reply handle_take_arrivals(CallContext& call) {
  return Reply::resolve(arrivals_json(call.shell.windows().take_arrivals(call.label)));
}

Reply handle_hand_over_link(CallContext& call) {
  auto taker = call.shell.windows().hand_over_link(call.label, call.args.text("link"));
  if (!taker) return Reply::resolve(false);
  call.shell.nudge_arrivals(*taker);
  return Reply::resolve(true);
}

Reply handle_app_version(CallContext& call) { return Reply::resolve(call.shell.context().version); }

}  // namespace velk::shell

// The window commands: closing, title, size, full screen, zoom, keys, dialog texts, arrivals.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/regional_locale.hpp"
#include "shell/commands/window_handlers.hpp"

namespace velk::shell {
namespace {

Answer<Nothing> from(const HostResult& result) {
  if (!result) return refused(result.error());
  return Nothing{};
}

}  // namespace

Answer<Nothing> handle_close_asking(CallContext& call) {
  call.shell.closing().asking(call.label);
  return Nothing{};
}

Answer<Nothing> handle_close_cancelled(CallContext& call) {
  call.shell.closing().cancelled(call.label);
  return Nothing{};
}

Answer<Nothing> handle_close_window(CallContext& call) { return from(call.shell.host().destroy_window(call.label)); }

Answer<Nothing> handle_set_window_title(CallContext& call) {
  return from(call.shell.host().set_title(call.label, call.args.text("title")));
}

Answer<Nothing> handle_set_window_min_width(CallContext& call) {
  const double width = call.args.number("width");
  if (std::isnan(width)) return Nothing{};
  const int clamped = static_cast<int>(std::clamp(width, 600.0, 1200.0));
  return from(call.shell.host().set_min_size(call.label, clamped, 600));
}

Answer<bool> handle_toggle_full_screen(CallContext& call) {
  auto now = call.shell.host().is_full_screen(call.label);
  if (!now) return refused(now.error());
  if (auto set = call.shell.host().set_full_screen(call.label, !*now); !set) return refused(set.error());
  return !*now;
}

Answer<Nothing> handle_set_zoom(CallContext& call) {
  return from(call.shell.host().set_zoom(call.label, call.args.number("factor")));
}

Answer<Nothing> handle_set_print_page(CallContext& call) {
  const PrintPage page{.paper = call.args.text("paper"),
                       .orientation = call.args.text("orientation"),
                       .margin_mm = call.args.number("margin")};
  return from(call.shell.host().set_print_page(call.label, page));
}

Answer<std::optional<double>> handle_desktop_text_scale(CallContext& call) {
  return call.shell.host().desktop_text_scale();
}

// The page writes numbers, amounts, and dates and times for the regions the program was started in,
// in the window and in a browser alike.
Answer<app::RegionalLocales> handle_regional_locales(CallContext&) { return app::regional_locales(); }

Answer<Nothing> handle_take_function_keys(CallContext& call) {
  call.shell.taken().take(call.label, accepted_function_keys(call.args.text_list("keys")));
  return Nothing{};
}

Answer<Nothing> handle_set_shell_words(CallContext& call) {
  auto words = read_shell_words(call.args.value("said"));
  if (!words) {
    return refused(invalid_args_text("set_shell_words", "said", words.error()));
  }
  call.shell.words().replace(std::move(*words));
  return Nothing{};
}

Answer<Arrivals> handle_take_arrivals(CallContext& call) { return call.shell.windows().take_arrivals(call.label); }

Answer<bool> handle_hand_over_link(CallContext& call) {
  auto taker = call.shell.windows().hand_over_link(call.label, call.args.text("link"));
  if (!taker) return false;
  call.shell.nudge_arrivals(*taker);
  return true;
}

Answer<std::string> handle_app_version(CallContext& call) { return call.shell.context().version; }

}  // namespace velk::shell

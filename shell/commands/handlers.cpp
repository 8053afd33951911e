// The registry of built command bodies.
#include "shell/commands/handlers.hpp"

#include <fmt/format.h>

#include <array>

namespace velk::shell {
namespace {

constexpr std::array<HandlerEntry, 32> handlers{{
    {"execute", handle_execute, true},
    {"close_asking", handle_close_asking, false},
    {"close_cancelled", handle_close_cancelled, false},
    {"close_window", handle_close_window, false},
    {"set_window_title", handle_set_window_title, false},
    {"set_window_min_width", handle_set_window_min_width, false},
    {"toggle_full_screen", handle_toggle_full_screen, false},
    {"set_zoom", handle_set_zoom, false},
    {"desktop_text_scale", handle_desktop_text_scale, false},
    {"take_function_keys", handle_take_function_keys, false},
    {"set_shell_words", handle_set_shell_words, false},
    {"take_arrivals", handle_take_arrivals, false},
    {"hand_over_link", handle_hand_over_link, false},
    {"choose_export_file", handle_choose_export_file, false},
    {"choose_template_to_save", handle_choose_template_to_save, false},
    {"choose_template_to_open", handle_choose_template_to_open, false},
    {"write_text_file", handle_write_text_file, false},
    {"read_text_file", handle_read_text_file, false},
    {"open_external", handle_open_external, false},
    {"app_version", handle_app_version, false},
    {"link_kinds", handle_link_kinds, false},
    {"add_link_kind", handle_add_link_kind, false},
    {"remove_link_kind", handle_remove_link_kind, false},
    {"open_link", handle_open_link, false},
    {"choose_web_page", handle_choose_web_page, true},
    {"choose_web_template", handle_choose_web_template, true},
    {"save_web_page", handle_save_web_page, true},
    {"web_page_saved_to", handle_web_page_saved_to, true},
    {"diagnostics_report", handle_diagnostics_report, true},
    {"save_diagnostics", handle_save_diagnostics, false},
    {"check_for_update", handle_check_for_update, false},
    {"update_keeper", handle_update_keeper, false},
}};

}  // namespace

const HandlerEntry* find_handler(std::string_view name) {
  for (const HandlerEntry& h : handlers) {
    if (h.name == name) return &h;
  }
  return nullptr;
}

std::string not_built_text(std::string_view name) {
  return fmt::format("the command {} is not part of this build of Velkora yet", name);
}

}  // namespace velk::shell

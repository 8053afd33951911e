// The bodies of the window commands built into this program; the command table names them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge/call_arguments.hpp"
#include "shell/bridge/reply.hpp"
#include "shell/shell.hpp"

namespace velk::shell {

struct CallContext {
  Shell& shell;
  std::string_view label;  // the calling window
  const CallArgs& args;
  std::shared_ptr<DeskHandle> desk;  // set for commands that need the window's desk
};

// The refusal of a command whose area is not built yet.
std::string not_built_text(std::string_view name);

// The refusal of a call from a window whose desk is gone.
inline constexpr std::string_view window_closed_text = "this window has closed";

Reply handle_execute(CallContext&);

Reply handle_close_asking(CallContext&);
Reply handle_close_cancelled(CallContext&);
Reply handle_close_window(CallContext&);
Reply handle_set_window_title(CallContext&);
Reply handle_set_window_min_width(CallContext&);
Reply handle_toggle_full_screen(CallContext&);
Reply handle_set_zoom(CallContext&);
Reply handle_set_print_page(CallContext&);
Reply handle_desktop_text_scale(CallContext&);
Reply handle_take_function_keys(CallContext&);
Reply handle_set_shell_words(CallContext&);
Reply handle_take_arrivals(CallContext&);
Reply handle_hand_over_link(CallContext&);

Reply handle_choose_export_file(CallContext&);
Reply handle_choose_template_to_save(CallContext&);
Reply handle_choose_template_to_open(CallContext&);
Reply handle_write_text_file(CallContext&);
Reply handle_read_text_file(CallContext&);

Reply handle_open_external(CallContext&);
// What open_external hands on: http and https addresses with a host, nothing else.
bool is_openable_web_address(std::string_view url);
Reply handle_app_version(CallContext&);

Reply handle_link_kinds(CallContext&);
Reply handle_add_link_kind(CallContext&);
Reply handle_remove_link_kind(CallContext&);
Reply handle_open_link(CallContext&);

// Where a command's journal lines go: the window layer's journal.
inline std::function<void(std::string_view)> journal_note(CallContext& call) {
  return [&call](std::string_view line) { call.shell.windows().journal(line); };
}

Reply handle_choose_web_page(CallContext&);
Reply handle_choose_web_template(CallContext&);
Reply handle_save_web_page(CallContext&);
Reply handle_web_page_saved_to(CallContext&);

Reply handle_diagnostics_report(CallContext&);
Reply handle_save_diagnostics(CallContext&);
Reply handle_check_for_update(CallContext&);
Reply handle_update_keeper(CallContext&);
// "velkora-diagnostics-20260311.txt": today's date in UTC; a clock before 1970 gives 19700101.
std::string diagnostics_file_name(std::int64_t seconds_since_1970);
Reply handle_choose_database_to_open(CallContext&);
Reply handle_choose_database_to_create(CallContext&);
Reply handle_open_database(CallContext&);
Reply handle_create_database(CallContext&);
Reply handle_open_in_new_window(CallContext&);
Reply handle_recent_databases(CallContext&);
Reply handle_recent_databases_for_links(CallContext&);
Reply handle_forget_recent_database(CallContext&);
Reply handle_start_notice(CallContext&);
Reply handle_open_report(CallContext&);

Reply handle_choose_import_file(CallContext&);
Reply handle_confirm_typed_import(CallContext&);
Reply handle_preview_import(CallContext&);
Reply handle_check_import(CallContext&);
Reply handle_run_import(CallContext&);

Reply handle_choose_message_folder(CallContext&);
Reply handle_message_folder_part(CallContext&);
Reply handle_open_original(CallContext&);

Reply handle_backup_status(CallContext&);
Reply handle_restore_points(CallContext&);
Reply handle_examine_restore_point(CallContext&);
Reply handle_stage_restore(CallContext&);
Reply handle_cancel_restore(CallContext&);

Reply handle_sharing_status(CallContext&);
Reply handle_start_sharing(CallContext&);
Reply handle_stop_sharing(CallContext&);
Reply handle_begin_pairing(CallContext&);
Reply handle_cancel_pairing(CallContext&);
Reply handle_connected_desks(CallContext&);

}  // namespace velk::shell

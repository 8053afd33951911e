// The bodies of the window commands built into this program; the command table names them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/calls/call_arguments.hpp"
#include "shell/calls/window_answer.hpp"
#include "shell/calls/window_command_rows.hpp"
#include "shell/shell.hpp"

namespace velk::shell {

struct CallContext {
  Shell& shell;
  std::string_view label;  // the calling window
  const CallArgs& args;
  std::shared_ptr<DeskHandle> desk;  // set for commands that need the window's desk
};

// The refusal of a call from a window whose desk is gone.
inline constexpr std::string_view window_closed_text = "this window has closed";

Answer<window_rows::EngineAnswerText> handle_execute(CallContext&);
// `execute` of a command already read from the call's text.
Answer<window_rows::EngineAnswerText> execute_read_command(CallContext&, const core::protocol::Command& command);

Answer<window_rows::Nothing> handle_close_asking(CallContext&);
Answer<window_rows::Nothing> handle_close_cancelled(CallContext&);
Answer<window_rows::Nothing> handle_close_window(CallContext&);
Answer<window_rows::Nothing> handle_set_window_title(CallContext&);
Answer<window_rows::Nothing> handle_set_window_min_width(CallContext&);
Answer<window_rows::Bool> handle_toggle_full_screen(CallContext&);
Answer<window_rows::Nothing> handle_set_zoom(CallContext&);
Answer<window_rows::Nothing> handle_set_print_page(CallContext&);
Answer<window_rows::MaybeNumber> handle_desktop_text_scale(CallContext&);
Answer<window_rows::RegionalLocales> handle_regional_locales(CallContext&);
Answer<window_rows::Nothing> handle_take_function_keys(CallContext&);
Answer<window_rows::Nothing> handle_set_shell_words(CallContext&);
Answer<window_rows::Arrivals> handle_take_arrivals(CallContext&);
Answer<window_rows::Bool> handle_hand_over_link(CallContext&);

Answer<window_rows::MaybeText> handle_choose_export_file(CallContext&);
Answer<window_rows::MaybeText> handle_choose_template_to_save(CallContext&);
Answer<window_rows::MaybeText> handle_choose_template_to_open(CallContext&);
Answer<window_rows::Nothing> handle_write_text_file(CallContext&);
Answer<window_rows::Text> handle_read_text_file(CallContext&);

Answer<window_rows::Nothing> handle_open_external(CallContext&);
// What open_external hands on: http and https addresses with a host, nothing else.
bool is_openable_web_address(std::string_view url);
Answer<window_rows::Text> handle_app_version(CallContext&);

Answer<window_rows::LinkKinds> handle_link_kinds(CallContext&);
Answer<window_rows::LinkKinds> handle_add_link_kind(CallContext&);
Answer<window_rows::LinkKinds> handle_remove_link_kind(CallContext&);
Answer<window_rows::Nothing> handle_open_link(CallContext&);

// Where a command's journal lines go: the window layer's journal.
inline std::function<void(std::string_view)> journal_note(CallContext& call) {
  return [&call](std::string_view line) { call.shell.windows().journal(line); };
}

Answer<window_rows::MaybeText> handle_choose_web_page(CallContext&);
Answer<window_rows::MaybeText> handle_choose_web_template(CallContext&);
Answer<window_rows::SavedWebPage> handle_save_web_page(CallContext&);
Answer<window_rows::MaybeText> handle_web_page_saved_to(CallContext&);

Answer<window_rows::Text> handle_diagnostics_report(CallContext&);
Answer<window_rows::MaybeText> handle_save_diagnostics(CallContext&);
Answer<window_rows::UpdateFound> handle_check_for_update(CallContext&);
Answer<window_rows::MaybeUpdateKeeper> handle_update_keeper(CallContext&);
// "velkora-diagnostics-20260311.txt": today's date in UTC; a clock before 1970 gives 19700101.
std::string diagnostics_file_name(std::int64_t seconds_since_1970);
Answer<window_rows::MaybeText> handle_choose_database_to_open(CallContext&);
Answer<window_rows::Bool> handle_confirm_typed_database(CallContext&);
Answer<window_rows::MaybeText> handle_choose_database_to_create(CallContext&);
Answer<window_rows::OpenReport> handle_open_database(CallContext&);
Answer<window_rows::OpenReport> handle_create_database(CallContext&);
Answer<window_rows::MaybeOpenReport> handle_open_in_new_window(CallContext&);
Answer<window_rows::RecentList> handle_recent_databases(CallContext&);
Answer<window_rows::RecentList> handle_recent_databases_for_links(CallContext&);
Answer<window_rows::Nothing> handle_forget_recent_database(CallContext&);
Answer<window_rows::MaybeStartNotice> handle_start_notice(CallContext&);
Answer<window_rows::MaybeOpenReport> handle_open_report(CallContext&);

Answer<window_rows::MaybeText> handle_choose_import_file(CallContext&);
Answer<window_rows::MaybeFolderScan> handle_choose_import_folder(CallContext&);
Answer<window_rows::TypedImport> handle_confirm_typed_import(CallContext&);
Answer<window_rows::ImportPreview> handle_preview_import(CallContext&);
Answer<window_rows::ImportCheck> handle_check_import(CallContext&);
Answer<window_rows::ImportOutcome> handle_run_import(CallContext&);

Answer<window_rows::MaybeFolderListing> handle_choose_message_folder(CallContext&);
Answer<window_rows::FolderPartEntries> handle_message_folder_part(CallContext&);
Answer<window_rows::Nothing> handle_open_original(CallContext&);

Answer<window_rows::MaybeBackupStatus> handle_backup_status(CallContext&);
Answer<window_rows::RestorePoints> handle_restore_points(CallContext&);
Answer<window_rows::RestorePoints> handle_offsite_restore_points(CallContext&);
Answer<window_rows::StagedRestore> handle_examine_restore_point(CallContext&);
Answer<window_rows::PendingRestore> handle_stage_restore(CallContext&);
Answer<window_rows::Nothing> handle_cancel_restore(CallContext&);
Answer<window_rows::OtherCopies> handle_other_copies(CallContext&);
Answer<window_rows::StagedRestore> handle_examine_other_copy(CallContext&);
Answer<window_rows::PendingRestore> handle_stage_other_copy(CallContext&);
Answer<window_rows::Text> handle_restore_other_copy_as_new(CallContext&);

Answer<window_rows::SharingStatus> handle_sharing_status(CallContext&);
Answer<window_rows::SharingStatus> handle_start_sharing(CallContext&);
Answer<window_rows::SharingStatus> handle_stop_sharing(CallContext&);
Answer<window_rows::SharingStatus> handle_begin_pairing(CallContext&);
Answer<window_rows::SharingStatus> handle_cancel_pairing(CallContext&);
Answer<window_rows::DeskList> handle_connected_desks(CallContext&);
Answer<window_rows::PairedHost> handle_pair_with_host(CallContext&);
Answer<window_rows::HostConnection> handle_connect_to_host(CallContext&);
Answer<window_rows::Nothing> handle_disconnect_from_host(CallContext&);
Answer<window_rows::MaybeHostConnection> handle_connection_status(CallContext&);
Answer<window_rows::KnownHosts> handle_known_hosts(CallContext&);
Answer<window_rows::JoinOutcome> handle_join_shared_here(CallContext&);
Answer<window_rows::NearbyHosts> handle_nearby_hosts(CallContext&);

}  // namespace velk::shell

// The rows of the window commands, one each: name, how it runs, its area, its parameters, its handler,
// whether it needs the window's desk, and its answer record. The bridge's table expands them with their
// handlers; tools/command_types prints the page's calls and their answers from the same rows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/app_data/link_kinds.hpp"
#include "app/opening/open_records.hpp"
#include "app/app_data/recent_databases.hpp"
#include "app/regional_locale.hpp"
#include "app/sharing/sharing_records.hpp"
#include "app/update/update_records.hpp"
#include "app/web_pages/web_page_records.hpp"
#include "core/backup/backup_records.hpp"
#include "core/mail/records/message_reading_args.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/protocol/response.hpp"
#include "import/records/folder_scan_answer.hpp"
#include "import/records/import_answers.hpp"
#include "shell/arrivals/arrivals.hpp"
#include "shell/calls/window_command.hpp"
#include "shell/calls/window_answer.hpp"

namespace velk::shell::window_rows {

using enum ArgType;
inline constexpr bool opt = true;

inline constexpr std::array<WindowParameter, 0> none{};
inline constexpr std::array execute_args{WindowParameter{"command", record}};
inline constexpr std::array title_args{WindowParameter{"title", text}};
inline constexpr std::array width_args{WindowParameter{"width", number}};
inline constexpr std::array factor_args{WindowParameter{"factor", number}};
inline constexpr std::array print_page_args{WindowParameter{"paper", text}, WindowParameter{"orientation", text},
                                            WindowParameter{"margin", number}};
inline constexpr std::array keys_args{WindowParameter{"keys", text_list}};
inline constexpr std::array said_args{WindowParameter{"said", record}};
inline constexpr std::array link_args{WindowParameter{"link", text}};
inline constexpr std::array open_database_args{WindowParameter{"path", text}, WindowParameter{"create_as", text, opt}};
inline constexpr std::array create_database_args{WindowParameter{"path", text}, WindowParameter{"display_name", text}};
inline constexpr std::array path_args{WindowParameter{"path", text}};
inline constexpr std::array suggested_args{WindowParameter{"suggested", text}};
inline constexpr std::array stamp_args{WindowParameter{"stamp", text}};
inline constexpr std::array copy_args{WindowParameter{"copy", text}};
inline constexpr std::array copy_path_args{WindowParameter{"copy", text}, WindowParameter{"path", text}};
inline constexpr std::array write_text_args{WindowParameter{"path", text}, WindowParameter{"text", text}};
inline constexpr std::array url_args{WindowParameter{"url", text}};
inline constexpr std::array name_args{WindowParameter{"name", text}};
inline constexpr std::array web_page_args{WindowParameter{"suggested", text}, WindowParameter{"report", text}};
inline constexpr std::array web_template_args{WindowParameter{"report", text, opt},
                                              WindowParameter{"suggested", text, opt}};
inline constexpr std::array save_web_page_args{WindowParameter{"page", record}, WindowParameter{"template", text, opt},
                                               WindowParameter{"path", text}, WindowParameter{"report", text}};
inline constexpr std::array report_args{WindowParameter{"report", text}};
inline constexpr std::array preview_args{WindowParameter{"path", text}, WindowParameter{"options", record}};
inline constexpr std::array import_args{WindowParameter{"path", text}, WindowParameter{"options", record},
                                        WindowParameter{"plan", record}};
inline constexpr std::array folder_part_args{WindowParameter{"table", text}, WindowParameter{"folder", text},
                                             WindowParameter{"names", text_list}, WindowParameter{"file", boolean}};
inline constexpr std::array original_args{WindowParameter{"table", text}, WindowParameter{"id", integer}};
inline constexpr std::array pair_args{WindowParameter{"host", record}, WindowParameter{"code", text}};
inline constexpr std::array connect_args{WindowParameter{"host", record}, WindowParameter{"login", text},
                                         WindowParameter{"password", text}};
inline constexpr std::array join_args{WindowParameter{"path", text}, WindowParameter{"login", text},
                                      WindowParameter{"password", text}};
inline constexpr std::array clock_args{WindowParameter{"clock", record, opt}};
inline constexpr std::array report_text_args{WindowParameter{"report", text}};

// The answers, by the names the rows give them.
using Nothing = shell::Nothing;
using Bool = bool;
using Text = std::string;
using MaybeText = std::optional<std::string>;
using RegionalLocales = app::RegionalLocales;
using MaybeNumber = std::optional<double>;
using EngineAnswerText = Written<core::protocol::Response>;  // the engine's answer, as the engine wrote it
using Arrivals = shell::Arrivals;
using OpenReport = app::OpenReport;
using MaybeOpenReport = std::optional<app::OpenReport>;
using MaybeStartNotice = std::optional<app::StartNotice>;
using RecentList = std::vector<app::RecentDatabase>;
using MaybeBackupStatus = std::optional<core::backup::BackupStatus>;
using RestorePoints = core::backup::RestorePoints;
using StagedRestore = core::backup::StagedRestore;
using PendingRestore = core::backup::PendingRestore;
using OtherCopies = core::backup::OtherCopies;
using LinkKinds = app::LinkKinds;
using SavedWebPage = app::SavedWebPage;
using ImportPreview = import::ImportPreview;
using ImportCheck = import::ImportCheck;
using ImportOutcome = import::ImportOutcome;
using MaybeFolderScan = std::optional<import::FolderScan>;
using TypedImport = Written<import::TypedImportAnswer>;  // false, true, or a confirmed folder's scan
using MaybeFolderListing = std::optional<core::mail::MessageFolderListing>;
// Each name's entry, in the names' order, as the engine wrote it.
using FolderPartEntries = Written<std::vector<core::mail::MessageRead>>;
using SharingStatus = app::SharingStatus;
using DeskList = std::vector<app::DeskListing>;
using PairedHost = app::PairedHost;
using HostConnection = app::ConnectedHost;
using MaybeHostConnection = std::optional<app::ConnectedHost>;
using KnownHosts = std::vector<app::KnownHost>;
using JoinOutcome = app::JoinOutcome;
using NearbyHosts = std::vector<app::NearbyHost>;
using UpdateFound = Written<app::UpdateAnswer>;  // null, the offer, or {"managed": keeper}
using MaybeUpdateKeeper = std::optional<app::UpdateKeeper>;

inline constexpr Runs S = Runs::sync;
inline constexpr Runs A = Runs::async;
inline constexpr bool desk = true;
inline constexpr bool no_desk = false;

}  // namespace velk::shell::window_rows

// X(name, runs, area, parameters, handler, desk, answer): runs S (on the window's serial queue) or A
// (a task of its own); the handler answers Answer<answer>.
// clang-format off
#define VELK_WINDOW_COMMANDS(X)                                                                              \
  X(execute, S, engine, execute_args, handle_execute, desk, EngineAnswerText)                                           \
  X(close_asking, S, windows, none, handle_close_asking, no_desk, Nothing)                                              \
  X(close_cancelled, S, windows, none, handle_close_cancelled, no_desk, Nothing)                                        \
  X(close_window, S, windows, none, handle_close_window, no_desk, Nothing)                                              \
  X(set_window_title, S, windows, title_args, handle_set_window_title, no_desk, Nothing)                                \
  X(set_window_min_width, S, windows, width_args, handle_set_window_min_width, no_desk, Nothing)                        \
  X(toggle_full_screen, S, windows, none, handle_toggle_full_screen, no_desk, Bool)                                     \
  X(set_zoom, S, windows, factor_args, handle_set_zoom, no_desk, Nothing)                                               \
  X(desktop_text_scale, A, windows, none, handle_desktop_text_scale, no_desk, MaybeNumber)                              \
  X(regional_locales, S, windows, none, handle_regional_locales, no_desk, RegionalLocales)                            \
  X(set_print_page, S, windows, print_page_args, handle_set_print_page, no_desk, Nothing)                               \
  X(take_function_keys, S, windows, keys_args, handle_take_function_keys, no_desk, Nothing)                             \
  X(set_shell_words, S, windows, said_args, handle_set_shell_words, no_desk, Nothing)                                   \
  X(take_arrivals, S, windows, none, handle_take_arrivals, no_desk, Arrivals)                                           \
  X(hand_over_link, S, windows, link_args, handle_hand_over_link, no_desk, Bool)                                        \
  X(open_database, S, database_files, open_database_args, handle_open_database, desk, OpenReport)                       \
  X(create_database, S, database_files, create_database_args, handle_create_database, desk, OpenReport)                 \
  X(open_in_new_window, A, database_files, path_args, handle_open_in_new_window, desk, MaybeOpenReport)                 \
  X(choose_database_to_open, A, database_files, none, handle_choose_database_to_open, no_desk, MaybeText)               \
  X(confirm_typed_database, A, database_files, path_args, handle_confirm_typed_database, no_desk, Bool)               \
  X(choose_database_to_create, A, database_files, suggested_args, handle_choose_database_to_create, no_desk, MaybeText) \
  X(recent_databases, S, database_files, none, handle_recent_databases, desk, RecentList)                               \
  X(recent_databases_for_links, S, database_files, none, handle_recent_databases_for_links, desk, RecentList)           \
  X(forget_recent_database, S, database_files, path_args, handle_forget_recent_database, desk, Nothing)                 \
  X(start_notice, S, database_files, none, handle_start_notice, desk, MaybeStartNotice)                                 \
  X(open_report, S, database_files, none, handle_open_report, desk, MaybeOpenReport)                                    \
  X(backup_status, S, backups, none, handle_backup_status, desk, MaybeBackupStatus)                                     \
  X(restore_points, S, backups, none, handle_restore_points, desk, RestorePoints)                                       \
  X(offsite_restore_points, A, backups, none, handle_offsite_restore_points, desk, RestorePoints)                       \
  X(examine_restore_point, S, backups, stamp_args, handle_examine_restore_point, desk, StagedRestore)                   \
  X(stage_restore, S, backups, stamp_args, handle_stage_restore, desk, PendingRestore)                                  \
  X(cancel_restore, S, backups, none, handle_cancel_restore, desk, Nothing)                                             \
  X(other_copies, A, backups, none, handle_other_copies, desk, OtherCopies)                                             \
  X(examine_other_copy, S, backups, copy_args, handle_examine_other_copy, desk, StagedRestore)                          \
  X(stage_other_copy, S, backups, copy_args, handle_stage_other_copy, desk, PendingRestore)                             \
  X(restore_other_copy_as_new, S, backups, copy_path_args, handle_restore_other_copy_as_new, desk, Text)                \
  X(choose_export_file, A, text_files, suggested_args, handle_choose_export_file, no_desk, MaybeText)                   \
  X(choose_template_to_save, A, text_files, suggested_args, handle_choose_template_to_save, no_desk, MaybeText)         \
  X(choose_template_to_open, A, text_files, none, handle_choose_template_to_open, no_desk, MaybeText)                   \
  X(write_text_file, S, text_files, write_text_args, handle_write_text_file, no_desk, Nothing)                          \
  X(read_text_file, S, text_files, path_args, handle_read_text_file, no_desk, Text)                                     \
  X(open_link, S, links, url_args, handle_open_link, no_desk, Nothing)                                                  \
  X(open_external, S, links, url_args, handle_open_external, no_desk, Nothing)                                          \
  X(link_kinds, S, links, none, handle_link_kinds, no_desk, LinkKinds)                                                  \
  X(add_link_kind, S, links, name_args, handle_add_link_kind, no_desk, LinkKinds)                                       \
  X(remove_link_kind, S, links, name_args, handle_remove_link_kind, no_desk, LinkKinds)                                 \
  X(choose_web_page, A, links, web_page_args, handle_choose_web_page, desk, MaybeText)                                  \
  X(choose_web_template, A, links, web_template_args, handle_choose_web_template, desk, MaybeText)                      \
  X(save_web_page, S, links, save_web_page_args, handle_save_web_page, desk, SavedWebPage)                              \
  X(web_page_saved_to, S, links, report_args, handle_web_page_saved_to, desk, MaybeText)                                \
  X(choose_import_file, A, import, none, handle_choose_import_file, no_desk, MaybeText)                                 \
  X(choose_import_folder, A, import, none, handle_choose_import_folder, no_desk, MaybeFolderScan)                       \
  X(confirm_typed_import, A, import, path_args, handle_confirm_typed_import, no_desk, TypedImport)                      \
  X(preview_import, A, import, preview_args, handle_preview_import, no_desk, ImportPreview)                             \
  X(check_import, A, import, import_args, handle_check_import, desk, ImportCheck)                                       \
  X(run_import, A, import, import_args, handle_run_import, desk, ImportOutcome)                                         \
  X(choose_message_folder, A, mail, none, handle_choose_message_folder, no_desk, MaybeFolderListing)                    \
  X(message_folder_part, A, mail, folder_part_args, handle_message_folder_part, desk, FolderPartEntries)                \
  X(open_original, A, mail, original_args, handle_open_original, desk, Nothing)                                         \
  X(sharing_status, A, sharing, none, handle_sharing_status, desk, SharingStatus)                                       \
  X(start_sharing, A, sharing, none, handle_start_sharing, desk, SharingStatus)                                         \
  X(stop_sharing, A, sharing, none, handle_stop_sharing, desk, SharingStatus)                                           \
  X(begin_pairing, A, sharing, none, handle_begin_pairing, desk, SharingStatus)                                         \
  X(cancel_pairing, A, sharing, none, handle_cancel_pairing, desk, SharingStatus)                                       \
  X(nearby_hosts, A, sharing, none, handle_nearby_hosts, desk, NearbyHosts)                                            \
  X(connected_desks, S, sharing, none, handle_connected_desks, desk, DeskList)                                          \
  X(pair_with_host, A, sharing, pair_args, handle_pair_with_host, desk, PairedHost)                                     \
  X(connect_to_host, A, sharing, connect_args, handle_connect_to_host, no_desk, HostConnection)                         \
  X(join_shared_here, A, sharing, join_args, handle_join_shared_here, no_desk, JoinOutcome)                             \
  X(disconnect_from_host, A, sharing, none, handle_disconnect_from_host, no_desk, Nothing)                              \
  X(connection_status, S, sharing, none, handle_connection_status, desk, MaybeHostConnection)                           \
  X(known_hosts, S, sharing, none, handle_known_hosts, desk, KnownHosts)                                                \
  X(diagnostics_report, S, diagnostics, clock_args, handle_diagnostics_report, desk, Text)                              \
  X(save_diagnostics, A, diagnostics, report_text_args, handle_save_diagnostics, no_desk, MaybeText)                    \
  X(check_for_update, A, diagnostics, none, handle_check_for_update, no_desk, UpdateFound)                              \
  X(app_version, S, diagnostics, none, handle_app_version, no_desk, Text)                                               \
  X(update_keeper, S, diagnostics, none, handle_update_keeper, no_desk, MaybeUpdateKeeper)
// clang-format on

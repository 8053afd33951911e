// The table of the 69 named commands of the command bridge.
#include "shell/bridge/command_table.hpp"

#include <array>

namespace velk::shell {
namespace {

using enum ArgType;
constexpr bool opt = true;

constexpr std::array<ArgSpec, 0> none{};
constexpr std::array execute_args{ArgSpec{"command", record}};
constexpr std::array title_args{ArgSpec{"title", text}};
constexpr std::array width_args{ArgSpec{"width", number}};
constexpr std::array factor_args{ArgSpec{"factor", number}};
constexpr std::array keys_args{ArgSpec{"keys", text_list}};
constexpr std::array said_args{ArgSpec{"said", record}};
constexpr std::array link_args{ArgSpec{"link", text}};
constexpr std::array open_database_args{ArgSpec{"path", text}, ArgSpec{"create_as", text, opt}};
constexpr std::array create_database_args{ArgSpec{"path", text}, ArgSpec{"display_name", text}};
constexpr std::array path_args{ArgSpec{"path", text}};
constexpr std::array suggested_args{ArgSpec{"suggested", text}};
constexpr std::array stamp_args{ArgSpec{"stamp", text}};
constexpr std::array write_text_args{ArgSpec{"path", text}, ArgSpec{"text", text}};
constexpr std::array url_args{ArgSpec{"url", text}};
constexpr std::array name_args{ArgSpec{"name", text}};
constexpr std::array web_page_args{ArgSpec{"suggested", text}, ArgSpec{"report", text}};
constexpr std::array web_template_args{ArgSpec{"report", text, opt}, ArgSpec{"suggested", text, opt}};
constexpr std::array save_web_page_args{ArgSpec{"page", record}, ArgSpec{"template", text, opt},
                                        ArgSpec{"path", text}, ArgSpec{"report", text}};
constexpr std::array report_args{ArgSpec{"report", text}};
constexpr std::array preview_args{ArgSpec{"path", text}, ArgSpec{"options", record}};
constexpr std::array import_args{ArgSpec{"path", text}, ArgSpec{"options", record}, ArgSpec{"plan", record}};
constexpr std::array folder_part_args{ArgSpec{"table", text}, ArgSpec{"folder", text},
                                      ArgSpec{"names", text_list}, ArgSpec{"file", boolean}};
constexpr std::array original_args{ArgSpec{"table", text}, ArgSpec{"id", integer}};
constexpr std::array pair_args{ArgSpec{"host", record}, ArgSpec{"code", text}};
constexpr std::array connect_args{ArgSpec{"host", record}, ArgSpec{"login", text}, ArgSpec{"password", text}};
constexpr std::array join_args{ArgSpec{"path", text}, ArgSpec{"login", text}, ArgSpec{"password", text}};
constexpr std::array clock_args{ArgSpec{"clock", record, opt}};
constexpr std::array report_text_args{ArgSpec{"report", text}};

constexpr Runs S = Runs::sync;
constexpr Runs A = Runs::async;

constexpr std::array<CommandSpec, 69> commands{{
    {"execute", S, Area::engine, execute_args},

    {"close_asking", S, Area::windows, none},
    {"close_cancelled", S, Area::windows, none},
    {"close_window", S, Area::windows, none},
    {"set_window_title", S, Area::windows, title_args},
    {"set_window_min_width", S, Area::windows, width_args},
    {"toggle_full_screen", S, Area::windows, none},
    {"set_zoom", S, Area::windows, factor_args},
    {"desktop_text_scale", A, Area::windows, none},
    {"take_function_keys", S, Area::windows, keys_args},
    {"set_shell_words", S, Area::windows, said_args},
    {"take_arrivals", S, Area::windows, none},
    {"hand_over_link", S, Area::windows, link_args},

    {"open_database", S, Area::database_files, open_database_args},
    {"create_database", S, Area::database_files, create_database_args},
    {"open_in_new_window", A, Area::database_files, path_args},
    {"choose_database_to_open", A, Area::database_files, none},
    {"choose_database_to_create", A, Area::database_files, suggested_args},
    {"recent_databases", S, Area::database_files, none},
    {"recent_databases_for_links", S, Area::database_files, none},
    {"forget_recent_database", S, Area::database_files, path_args},
    {"start_notice", S, Area::database_files, none},
    {"open_report", S, Area::database_files, none},

    {"backup_status", S, Area::backups, none},
    {"restore_points", S, Area::backups, none},
    {"examine_restore_point", S, Area::backups, stamp_args},
    {"stage_restore", S, Area::backups, stamp_args},
    {"cancel_restore", S, Area::backups, none},

    {"choose_export_file", A, Area::text_files, suggested_args},
    {"choose_template_to_save", A, Area::text_files, suggested_args},
    {"choose_template_to_open", A, Area::text_files, none},
    {"write_text_file", S, Area::text_files, write_text_args},
    {"read_text_file", S, Area::text_files, path_args},

    {"open_link", S, Area::links, url_args},
    {"open_external", S, Area::links, url_args},
    {"link_kinds", S, Area::links, none},
    {"add_link_kind", S, Area::links, name_args},
    {"remove_link_kind", S, Area::links, name_args},
    {"choose_web_page", A, Area::links, web_page_args},
    {"choose_web_template", A, Area::links, web_template_args},
    {"save_web_page", S, Area::links, save_web_page_args},
    {"web_page_saved_to", S, Area::links, report_args},

    {"choose_import_file", A, Area::import, none},
    {"choose_import_folder", A, Area::import, none},
    {"confirm_typed_import", A, Area::import, path_args},
    {"preview_import", A, Area::import, preview_args},
    {"check_import", A, Area::import, import_args},
    {"run_import", A, Area::import, import_args},

    {"choose_message_folder", A, Area::mail, none},
    {"message_folder_part", A, Area::mail, folder_part_args},
    {"open_original", A, Area::mail, original_args},

    {"sharing_status", A, Area::sharing, none},
    {"start_sharing", A, Area::sharing, none},
    {"stop_sharing", A, Area::sharing, none},
    {"begin_pairing", A, Area::sharing, none},
    {"cancel_pairing", A, Area::sharing, none},
    {"nearby_hosts", A, Area::sharing, none},
    {"connected_desks", S, Area::sharing, none},
    {"pair_with_host", A, Area::sharing, pair_args},
    {"connect_to_host", A, Area::sharing, connect_args},
    {"join_shared_here", A, Area::sharing, join_args},
    {"disconnect_from_host", A, Area::sharing, none},
    {"connection_status", S, Area::sharing, none},
    {"known_hosts", S, Area::sharing, none},

    {"diagnostics_report", S, Area::diagnostics, clock_args},
    {"save_diagnostics", A, Area::diagnostics, report_text_args},
    {"check_for_update", A, Area::diagnostics, none},
    {"app_version", S, Area::diagnostics, none},
    {"update_keeper", S, Area::diagnostics, none},
}};

}  // namespace

std::span<const CommandSpec> command_table() { return commands; }

const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& listed : commands) {
    if (listed.name == name) return &listed;
  }
  return nullptr;
}

std::string camel_case_key(std::string_view parameter) {
  std::string key;
  key.reserve(parameter.size());
  bool upper_next = false;
  for (const char c : parameter) {
    if (c == '_') {
      upper_next = true;
      continue;
    }
    key += upper_next && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper_next = false;
  }
  return key;
}

}  // namespace velk::shell

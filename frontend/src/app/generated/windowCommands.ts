// The window commands' calls, printed by tools/command_types from the shell's command table.
// Do not edit: the build writes this file again.
import type { Whole } from '../../engine/generated/commands';

/** The arguments of each window command (undefined: none). */
export interface WindowCommands {
  execute: { command: unknown };
  close_asking: undefined;
  close_cancelled: undefined;
  close_window: undefined;
  set_window_title: { title: string };
  set_window_min_width: { width: number };
  toggle_full_screen: undefined;
  set_zoom: { factor: number };
  desktop_text_scale: undefined;
  set_print_page: { paper: string; orientation: string; margin: number };
  take_function_keys: { keys: Array<string> };
  set_shell_words: { said: unknown };
  take_arrivals: undefined;
  hand_over_link: { link: string };
  open_database: { path: string; createAs?: string | null };
  create_database: { path: string; displayName: string };
  open_in_new_window: { path: string };
  choose_database_to_open: undefined;
  choose_database_to_create: { suggested: string };
  recent_databases: undefined;
  recent_databases_for_links: undefined;
  forget_recent_database: { path: string };
  start_notice: undefined;
  open_report: undefined;
  backup_status: undefined;
  restore_points: undefined;
  examine_restore_point: { stamp: string };
  stage_restore: { stamp: string };
  cancel_restore: undefined;
  choose_export_file: { suggested: string };
  choose_template_to_save: { suggested: string };
  choose_template_to_open: undefined;
  write_text_file: { path: string; text: string };
  read_text_file: { path: string };
  open_link: { url: string };
  open_external: { url: string };
  link_kinds: undefined;
  add_link_kind: { name: string };
  remove_link_kind: { name: string };
  choose_web_page: { suggested: string; report: string };
  choose_web_template: { report?: string | null; suggested?: string | null };
  save_web_page: { page: unknown; template?: string | null; path: string; report: string };
  web_page_saved_to: { report: string };
  choose_import_file: undefined;
  choose_import_folder: undefined;
  confirm_typed_import: { path: string };
  preview_import: { path: string; options: unknown };
  check_import: { path: string; options: unknown; plan: unknown };
  run_import: { path: string; options: unknown; plan: unknown };
  choose_message_folder: undefined;
  message_folder_part: { table: string; folder: string; names: Array<string>; file: boolean };
  open_original: { table: string; id: Whole };
  sharing_status: undefined;
  start_sharing: undefined;
  stop_sharing: undefined;
  begin_pairing: undefined;
  cancel_pairing: undefined;
  nearby_hosts: undefined;
  connected_desks: undefined;
  pair_with_host: { host: unknown; code: string };
  connect_to_host: { host: unknown; login: string; password: string };
  join_shared_here: { path: string; login: string; password: string };
  disconnect_from_host: undefined;
  connection_status: undefined;
  known_hosts: undefined;
  diagnostics_report: { clock?: unknown | null };
  save_diagnostics: { report: string };
  check_for_update: undefined;
  app_version: undefined;
  update_keeper: undefined;
}

export type WindowCommandName = keyof WindowCommands;

/** The bridge's call: a command's name and its arguments object. */
export type WindowCall = (name: WindowCommandName, args?: Record<string, unknown>) => Promise<unknown>;

/** One typed call per window command, over the page's bridge call. */
export function windowCalls(call: WindowCall) {
  return {
    execute: (args: WindowCommands['execute']) => call('execute', args),
    close_asking: () => call('close_asking'),
    close_cancelled: () => call('close_cancelled'),
    close_window: () => call('close_window'),
    set_window_title: (args: WindowCommands['set_window_title']) => call('set_window_title', args),
    set_window_min_width: (args: WindowCommands['set_window_min_width']) => call('set_window_min_width', args),
    toggle_full_screen: () => call('toggle_full_screen'),
    set_zoom: (args: WindowCommands['set_zoom']) => call('set_zoom', args),
    desktop_text_scale: () => call('desktop_text_scale'),
    set_print_page: (args: WindowCommands['set_print_page']) => call('set_print_page', args),
    take_function_keys: (args: WindowCommands['take_function_keys']) => call('take_function_keys', args),
    set_shell_words: (args: WindowCommands['set_shell_words']) => call('set_shell_words', args),
    take_arrivals: () => call('take_arrivals'),
    hand_over_link: (args: WindowCommands['hand_over_link']) => call('hand_over_link', args),
    open_database: (args: WindowCommands['open_database']) => call('open_database', args),
    create_database: (args: WindowCommands['create_database']) => call('create_database', args),
    open_in_new_window: (args: WindowCommands['open_in_new_window']) => call('open_in_new_window', args),
    choose_database_to_open: () => call('choose_database_to_open'),
    choose_database_to_create: (args: WindowCommands['choose_database_to_create']) => call('choose_database_to_create', args),
    recent_databases: () => call('recent_databases'),
    recent_databases_for_links: () => call('recent_databases_for_links'),
    forget_recent_database: (args: WindowCommands['forget_recent_database']) => call('forget_recent_database', args),
    start_notice: () => call('start_notice'),
    open_report: () => call('open_report'),
    backup_status: () => call('backup_status'),
    restore_points: () => call('restore_points'),
    examine_restore_point: (args: WindowCommands['examine_restore_point']) => call('examine_restore_point', args),
    stage_restore: (args: WindowCommands['stage_restore']) => call('stage_restore', args),
    cancel_restore: () => call('cancel_restore'),
    choose_export_file: (args: WindowCommands['choose_export_file']) => call('choose_export_file', args),
    choose_template_to_save: (args: WindowCommands['choose_template_to_save']) => call('choose_template_to_save', args),
    choose_template_to_open: () => call('choose_template_to_open'),
    write_text_file: (args: WindowCommands['write_text_file']) => call('write_text_file', args),
    read_text_file: (args: WindowCommands['read_text_file']) => call('read_text_file', args),
    open_link: (args: WindowCommands['open_link']) => call('open_link', args),
    open_external: (args: WindowCommands['open_external']) => call('open_external', args),
    link_kinds: () => call('link_kinds'),
    add_link_kind: (args: WindowCommands['add_link_kind']) => call('add_link_kind', args),
    remove_link_kind: (args: WindowCommands['remove_link_kind']) => call('remove_link_kind', args),
    choose_web_page: (args: WindowCommands['choose_web_page']) => call('choose_web_page', args),
    choose_web_template: (args: WindowCommands['choose_web_template']) => call('choose_web_template', args),
    save_web_page: (args: WindowCommands['save_web_page']) => call('save_web_page', args),
    web_page_saved_to: (args: WindowCommands['web_page_saved_to']) => call('web_page_saved_to', args),
    choose_import_file: () => call('choose_import_file'),
    choose_import_folder: () => call('choose_import_folder'),
    confirm_typed_import: (args: WindowCommands['confirm_typed_import']) => call('confirm_typed_import', args),
    preview_import: (args: WindowCommands['preview_import']) => call('preview_import', args),
    check_import: (args: WindowCommands['check_import']) => call('check_import', args),
    run_import: (args: WindowCommands['run_import']) => call('run_import', args),
    choose_message_folder: () => call('choose_message_folder'),
    message_folder_part: (args: WindowCommands['message_folder_part']) => call('message_folder_part', args),
    open_original: (args: WindowCommands['open_original']) => call('open_original', args),
    sharing_status: () => call('sharing_status'),
    start_sharing: () => call('start_sharing'),
    stop_sharing: () => call('stop_sharing'),
    begin_pairing: () => call('begin_pairing'),
    cancel_pairing: () => call('cancel_pairing'),
    nearby_hosts: () => call('nearby_hosts'),
    connected_desks: () => call('connected_desks'),
    pair_with_host: (args: WindowCommands['pair_with_host']) => call('pair_with_host', args),
    connect_to_host: (args: WindowCommands['connect_to_host']) => call('connect_to_host', args),
    join_shared_here: (args: WindowCommands['join_shared_here']) => call('join_shared_here', args),
    disconnect_from_host: () => call('disconnect_from_host'),
    connection_status: () => call('connection_status'),
    known_hosts: () => call('known_hosts'),
    diagnostics_report: (args: WindowCommands['diagnostics_report']) => call('diagnostics_report', args),
    save_diagnostics: (args: WindowCommands['save_diagnostics']) => call('save_diagnostics', args),
    check_for_update: () => call('check_for_update'),
    app_version: () => call('app_version'),
    update_keeper: () => call('update_keeper'),
  };
}

// The window commands' calls and answers, printed by tools/command_types from the shell's command
// table and the answer records. Do not edit: the build writes this file again.
import type { CommandError, EngineResponse, FieldType, MessageRead, Said, Shown, Whole } from './commands';

export type RegionalLocales = {
  numbers: string | null;
  money: string | null;
  times: string | null;
};

export type NewDatabase = {
  path: string;
  display_name: string;
};

export type Arrivals = {
  links: Array<string>;
  files: Array<string>;
  new_databases: Array<NewDatabase>;
};

export type RestoreApplied = {
  restored_from: string;
  previous_database: string | null;
  other_database: boolean;
};

export type SharedAtOpen = {
  address: string | null;
  refused: CommandError | null;
};

export type UnfinishedImport = {
  file: string;
  table: string;
  rows_done: Whole;
  rows_total: Whole;
  removed: boolean;
  removal_waits?: boolean;
};

export type OpenReport = {
  database: string;
  display_name: string;
  created: boolean;
  restore: RestoreApplied | null;
  backups: string;
  off_machine: string | null;
  off_machine_error: string | null;
  backups_running: boolean;
  database_id: string | null;
  shared_at_open?: SharedAtOpen | null;
  unfinished_imports?: Array<UnfinishedImport>;
  read_only?: boolean;
  logs_set_aside?: Array<string>;
  log_checked?: boolean;
};

export type RecentDatabase = {
  path: string;
  display_name: string;
  last_opened: string;
  exists: boolean;
  database_id: string | null;
  set_aside: boolean;
};

export type DatabaseNotFound = {
  path: string;
  display_name: string;
};

export type OpenRefused = {
  path: string;
  error: CommandError;
};

export type StartNotice = {
  not_found?: DatabaseNotFound | null;
  refused?: OpenRefused | null;
};

export type BackupStatus = {
  snapshots: Whole;
  latest: string | null;
  total_bytes: Whole;
  failures: number;
  last_error: string | null;
  same_disk_as_database: boolean;
  remote: string | null;
  remote_snapshots: Whole;
  remote_error: string | null;
  remote_listing_error: string | null;
  remote_listed: boolean;
  replaced_copies: Whole;
  replaced_bytes: Whole;
  oldest_replaced: string | null;
  change_not_kept: boolean;
};

export type SnapshotStamp = {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
  offset_minutes: number;
};

export type RestorePoint = {
  stamp: string;
  at: SnapshotStamp;
  days_ago: Whole;
  bytes: Whole;
  on_this_computer: string | null;
  off_machine: string | null;
};

export type PendingRestore = {
  pending: string;
  replaced: string;
  source: string;
  staged_at: string;
};

export type RestorePoints = {
  points: Array<RestorePoint>;
  off_machine: string | null;
  off_machine_error: string | null;
  pending: PendingRestore | null;
};

export type IntegrityProblem = {
  invariant: string;
  detail: string;
};

export type SnapshotInfo = {
  path: string;
  database_name: string;
  format_version: number;
  taken_at: string | null;
  bytes: Whole;
  tables: Whole;
  total_rows: Whole;
  problems: Array<IntegrityProblem>;
  paired_devices: Whole;
};

export type RestoreCheck =
  | { kind: 'Damaged'; problems: Array<IntegrityProblem> }
  | { kind: 'CameFromOffMachine'; store: string }
  | { kind: 'DevicesChange'; in_backup: Whole; now: Whole }
  | { kind: 'NotTheNewest'; newer: Whole }
  | { kind: 'RowsLost'; now: Whole; in_backup: Whole };

export type StagedRestore = {
  point: RestorePoint;
  file: string;
  report: SnapshotInfo;
  warnings: Array<RestoreCheck>;
  can_restore: boolean;
};

export type OtherCopy = {
  stamp: string;
  at: SnapshotStamp;
  days_ago: Whole;
  bytes: Whole;
  on_this_computer: string | null;
  off_machine: string | null;
  computer: string | null;
  database_id: string | null;
};

export type OtherCopies = {
  copies: Array<OtherCopy>;
  this_one_empty: boolean;
  off_machine: string | null;
  off_machine_error: string | null;
};

export type LinkKinds = {
  built_in: Array<string>;
  added: Array<string>;
  never: Array<string>;
  ignored: Array<string>;
};

export type SavedWebPage = {
  path: string;
  bytes: Whole;
};

export type FolderTable = {
  path: string;
  name: string;
  memo: string | null;
  size: Whole;
};

export type LeftOutReason = 'approach_view' | 'paradox' | 'index' | 'orphan_memo' | 'unused_memo' | 'linked_out' | 'unreadable_name' | 'other';

export type LeftOut = {
  reason: LeftOutReason;
  files: Array<string>;
};

export type FolderScan = {
  folder: string;
  tables: Array<FolderTable>;
  left_out: Array<LeftOut>;
  folders: Array<string>;
};

export type SourceKind = 'delimited' | 'dbase' | 'spreadsheet' | 'access';

export type SourceColumn = {
  source_name: string;
  source_type: string;
  field_type: FieldType;
  samples: Array<string>;
  money: boolean;
  shown?: Shown;
};

export type Remark = {
  message: string;
  said: Said;
};

export type SourcePreview = {
  suggested_name: string;
  fields: Array<SourceColumn>;
  rows: Whole;
  skipped_deleted: Whole;
  encoding: string;
  encoding_inferred: boolean;
  warnings: Array<string>;
  parts: Array<string>;
  part: string | null;
  remarks: Array<Remark>;
  encoding_suggested?: string | null;
  encoding_other?: string | null;
};

export type PlannedField = {
  display_name: string;
  field_type: FieldType;
  target: string | null;
  shown?: Shown;
};

export type Choice = {
  match_on: Array<string>;
  add_rest: boolean;
  empty_clears: boolean;
};

export type Reading = {
  file: string;
  records: Array<[Whole, Whole, Whole]>;
  choice: Choice | null;
};

export type Updating = {
  match_on: Array<string>;
  add_rest: boolean;
  empty_clears: boolean;
  read: Reading | null;
};

export type ImportPlan = {
  table_name: string;
  fields: Array<PlannedField>;
  into: string | null;
  widen: boolean;
  update: Updating | null;
};

export type ImportPreview = {
  path: string;
  kind: SourceKind;
  preview: SourcePreview;
  plan: ImportPlan;
  delimiter: string | null;
};

export type Widening = {
  field: string;
  display_name: string;
  from: FieldType;
  to: FieldType;
  saves: Whole;
  message: string;
  said: Said;
};

export type UpdateCheck = {
  updated: Whole;
  unchanged: Whole;
  added: Whole;
  unmatched: Whole;
  blank: Whole;
  stops: Array<Remark>;
  stops_more: Whole;
  stopping_rows: Whole;
  reading: Reading;
};

export type ImportCheck = {
  emptied: Array<Whole>;
  widenings: Array<Widening>;
  remarks: Array<Remark>;
  update: UpdateCheck | null;
  stops: Array<Remark>;
};

export type ImportOutcome = {
  table: string;
  rows_imported: Whole;
  skipped_deleted: Whole;
  emptied: Array<Whole>;
  warnings: Array<string>;
  updated: Whole;
  unchanged: Whole;
  left_out: Whole;
};

export type MessageFolderFile = {
  name: string;
  size: Whole;
};

export type MessageFolderListing = {
  folder: string;
  files: Array<MessageFolderFile>;
  others: Whole;
};

export type PairingCode = {
  code: string;
  seconds_left: Whole;
};

export type SharingStatus = {
  on: boolean;
  address: string | null;
  fingerprint: string | null;
  pairing: PairingCode | null;
};

export type NearbyHost = {
  instance: string;
  database: string;
  server: string;
  address: string | null;
  addresses: Array<string>;
  fingerprint: string;
  protocol: number;
};

export type ConnectedDesk = {
  person: string;
  device: string;
  address: string | null;
};

export type PairedHost = {
  database: string;
  server: string;
  fingerprint: string;
  remembered: boolean;
};

export type HostConnection = {
  database: string;
  server: string;
  signed_in_as: string;
  address: string;
  database_id: string | null;
  here?: string | null;
};

export type JoinOutcome = {
  joined?: HostConnection | null;
  opened?: OpenReport | null;
};

export type KnownHost = {
  database: string;
  server: string;
  fingerprint: string;
  address: string | null;
  database_id: string | null;
  last_connected: string | null;
  this_run_only?: boolean;
};

export type UpdateOffer = {
  version: string;
  url: string;
  notes: string;
};

export type UpdateKeeper = 'flathub';

export type UpdateManaged = {
  managed: UpdateKeeper;
};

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
  regional_locales: undefined;
  set_print_page: { paper: string; orientation: string; margin: number };
  take_function_keys: { keys: Array<string> };
  set_shell_words: { said: unknown };
  take_arrivals: undefined;
  hand_over_link: { link: string };
  open_database: { path: string; createAs?: string | null };
  create_database: { path: string; displayName: string };
  open_in_new_window: { path: string };
  choose_database_to_open: undefined;
  confirm_typed_database: { path: string };
  choose_database_to_create: { suggested: string };
  recent_databases: undefined;
  recent_databases_for_links: undefined;
  forget_recent_database: { path: string };
  start_notice: undefined;
  open_report: undefined;
  backup_status: undefined;
  restore_points: undefined;
  offsite_restore_points: undefined;
  examine_restore_point: { stamp: string };
  stage_restore: { stamp: string };
  cancel_restore: undefined;
  other_copies: undefined;
  examine_other_copy: { copy: string };
  stage_other_copy: { copy: string };
  restore_other_copy_as_new: { copy: string; path: string };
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

/** The answer of each window command. */
export interface WindowAnswers {
  execute: EngineResponse;
  close_asking: null;
  close_cancelled: null;
  close_window: null;
  set_window_title: null;
  set_window_min_width: null;
  toggle_full_screen: boolean;
  set_zoom: null;
  desktop_text_scale: number | null;
  regional_locales: RegionalLocales;
  set_print_page: null;
  take_function_keys: null;
  set_shell_words: null;
  take_arrivals: Arrivals;
  hand_over_link: boolean;
  open_database: OpenReport;
  create_database: OpenReport;
  open_in_new_window: OpenReport | null;
  choose_database_to_open: string | null;
  confirm_typed_database: boolean;
  choose_database_to_create: string | null;
  recent_databases: Array<RecentDatabase>;
  recent_databases_for_links: Array<RecentDatabase>;
  forget_recent_database: null;
  start_notice: StartNotice | null;
  open_report: OpenReport | null;
  backup_status: BackupStatus | null;
  restore_points: RestorePoints;
  offsite_restore_points: RestorePoints;
  examine_restore_point: StagedRestore;
  stage_restore: PendingRestore;
  cancel_restore: null;
  other_copies: OtherCopies;
  examine_other_copy: StagedRestore;
  stage_other_copy: PendingRestore;
  restore_other_copy_as_new: string;
  choose_export_file: string | null;
  choose_template_to_save: string | null;
  choose_template_to_open: string | null;
  write_text_file: null;
  read_text_file: string;
  open_link: null;
  open_external: null;
  link_kinds: LinkKinds;
  add_link_kind: LinkKinds;
  remove_link_kind: LinkKinds;
  choose_web_page: string | null;
  choose_web_template: string | null;
  save_web_page: SavedWebPage;
  web_page_saved_to: string | null;
  choose_import_file: string | null;
  choose_import_folder: FolderScan | null;
  confirm_typed_import: boolean | FolderScan;
  preview_import: ImportPreview;
  check_import: ImportCheck;
  run_import: ImportOutcome;
  choose_message_folder: MessageFolderListing | null;
  message_folder_part: Array<MessageRead>;
  open_original: null;
  sharing_status: SharingStatus;
  start_sharing: SharingStatus;
  stop_sharing: SharingStatus;
  begin_pairing: SharingStatus;
  cancel_pairing: SharingStatus;
  nearby_hosts: Array<NearbyHost>;
  connected_desks: Array<ConnectedDesk>;
  pair_with_host: PairedHost;
  connect_to_host: HostConnection;
  join_shared_here: JoinOutcome;
  disconnect_from_host: null;
  connection_status: HostConnection | null;
  known_hosts: Array<KnownHost>;
  diagnostics_report: string;
  save_diagnostics: string | null;
  check_for_update: UpdateOffer | UpdateManaged | null;
  app_version: string;
  update_keeper: UpdateKeeper | null;
}

export type WindowCommandName = keyof WindowCommands;

/** The bridge's call: a command's name and its arguments object. */
export type WindowCall = (name: WindowCommandName, args?: Record<string, unknown>) => Promise<unknown>;

/** One typed call per window command, over the page's bridge call. */
export function windowCalls(call: WindowCall) {
  return {
    execute: (args: WindowCommands['execute']) => call('execute', args) as Promise<WindowAnswers['execute']>,
    close_asking: () => call('close_asking') as Promise<WindowAnswers['close_asking']>,
    close_cancelled: () => call('close_cancelled') as Promise<WindowAnswers['close_cancelled']>,
    close_window: () => call('close_window') as Promise<WindowAnswers['close_window']>,
    set_window_title: (args: WindowCommands['set_window_title']) => call('set_window_title', args) as Promise<WindowAnswers['set_window_title']>,
    set_window_min_width: (args: WindowCommands['set_window_min_width']) => call('set_window_min_width', args) as Promise<WindowAnswers['set_window_min_width']>,
    toggle_full_screen: () => call('toggle_full_screen') as Promise<WindowAnswers['toggle_full_screen']>,
    set_zoom: (args: WindowCommands['set_zoom']) => call('set_zoom', args) as Promise<WindowAnswers['set_zoom']>,
    desktop_text_scale: () => call('desktop_text_scale') as Promise<WindowAnswers['desktop_text_scale']>,
    regional_locales: () => call('regional_locales') as Promise<WindowAnswers['regional_locales']>,
    set_print_page: (args: WindowCommands['set_print_page']) => call('set_print_page', args) as Promise<WindowAnswers['set_print_page']>,
    take_function_keys: (args: WindowCommands['take_function_keys']) => call('take_function_keys', args) as Promise<WindowAnswers['take_function_keys']>,
    set_shell_words: (args: WindowCommands['set_shell_words']) => call('set_shell_words', args) as Promise<WindowAnswers['set_shell_words']>,
    take_arrivals: () => call('take_arrivals') as Promise<WindowAnswers['take_arrivals']>,
    hand_over_link: (args: WindowCommands['hand_over_link']) => call('hand_over_link', args) as Promise<WindowAnswers['hand_over_link']>,
    open_database: (args: WindowCommands['open_database']) => call('open_database', args) as Promise<WindowAnswers['open_database']>,
    create_database: (args: WindowCommands['create_database']) => call('create_database', args) as Promise<WindowAnswers['create_database']>,
    open_in_new_window: (args: WindowCommands['open_in_new_window']) => call('open_in_new_window', args) as Promise<WindowAnswers['open_in_new_window']>,
    choose_database_to_open: () => call('choose_database_to_open') as Promise<WindowAnswers['choose_database_to_open']>,
    confirm_typed_database: (args: WindowCommands['confirm_typed_database']) => call('confirm_typed_database', args) as Promise<WindowAnswers['confirm_typed_database']>,
    choose_database_to_create: (args: WindowCommands['choose_database_to_create']) => call('choose_database_to_create', args) as Promise<WindowAnswers['choose_database_to_create']>,
    recent_databases: () => call('recent_databases') as Promise<WindowAnswers['recent_databases']>,
    recent_databases_for_links: () => call('recent_databases_for_links') as Promise<WindowAnswers['recent_databases_for_links']>,
    forget_recent_database: (args: WindowCommands['forget_recent_database']) => call('forget_recent_database', args) as Promise<WindowAnswers['forget_recent_database']>,
    start_notice: () => call('start_notice') as Promise<WindowAnswers['start_notice']>,
    open_report: () => call('open_report') as Promise<WindowAnswers['open_report']>,
    backup_status: () => call('backup_status') as Promise<WindowAnswers['backup_status']>,
    restore_points: () => call('restore_points') as Promise<WindowAnswers['restore_points']>,
    offsite_restore_points: () => call('offsite_restore_points') as Promise<WindowAnswers['offsite_restore_points']>,
    examine_restore_point: (args: WindowCommands['examine_restore_point']) => call('examine_restore_point', args) as Promise<WindowAnswers['examine_restore_point']>,
    stage_restore: (args: WindowCommands['stage_restore']) => call('stage_restore', args) as Promise<WindowAnswers['stage_restore']>,
    cancel_restore: () => call('cancel_restore') as Promise<WindowAnswers['cancel_restore']>,
    other_copies: () => call('other_copies') as Promise<WindowAnswers['other_copies']>,
    examine_other_copy: (args: WindowCommands['examine_other_copy']) => call('examine_other_copy', args) as Promise<WindowAnswers['examine_other_copy']>,
    stage_other_copy: (args: WindowCommands['stage_other_copy']) => call('stage_other_copy', args) as Promise<WindowAnswers['stage_other_copy']>,
    restore_other_copy_as_new: (args: WindowCommands['restore_other_copy_as_new']) => call('restore_other_copy_as_new', args) as Promise<WindowAnswers['restore_other_copy_as_new']>,
    choose_export_file: (args: WindowCommands['choose_export_file']) => call('choose_export_file', args) as Promise<WindowAnswers['choose_export_file']>,
    choose_template_to_save: (args: WindowCommands['choose_template_to_save']) => call('choose_template_to_save', args) as Promise<WindowAnswers['choose_template_to_save']>,
    choose_template_to_open: () => call('choose_template_to_open') as Promise<WindowAnswers['choose_template_to_open']>,
    write_text_file: (args: WindowCommands['write_text_file']) => call('write_text_file', args) as Promise<WindowAnswers['write_text_file']>,
    read_text_file: (args: WindowCommands['read_text_file']) => call('read_text_file', args) as Promise<WindowAnswers['read_text_file']>,
    open_link: (args: WindowCommands['open_link']) => call('open_link', args) as Promise<WindowAnswers['open_link']>,
    open_external: (args: WindowCommands['open_external']) => call('open_external', args) as Promise<WindowAnswers['open_external']>,
    link_kinds: () => call('link_kinds') as Promise<WindowAnswers['link_kinds']>,
    add_link_kind: (args: WindowCommands['add_link_kind']) => call('add_link_kind', args) as Promise<WindowAnswers['add_link_kind']>,
    remove_link_kind: (args: WindowCommands['remove_link_kind']) => call('remove_link_kind', args) as Promise<WindowAnswers['remove_link_kind']>,
    choose_web_page: (args: WindowCommands['choose_web_page']) => call('choose_web_page', args) as Promise<WindowAnswers['choose_web_page']>,
    choose_web_template: (args: WindowCommands['choose_web_template']) => call('choose_web_template', args) as Promise<WindowAnswers['choose_web_template']>,
    save_web_page: (args: WindowCommands['save_web_page']) => call('save_web_page', args) as Promise<WindowAnswers['save_web_page']>,
    web_page_saved_to: (args: WindowCommands['web_page_saved_to']) => call('web_page_saved_to', args) as Promise<WindowAnswers['web_page_saved_to']>,
    choose_import_file: () => call('choose_import_file') as Promise<WindowAnswers['choose_import_file']>,
    choose_import_folder: () => call('choose_import_folder') as Promise<WindowAnswers['choose_import_folder']>,
    confirm_typed_import: (args: WindowCommands['confirm_typed_import']) => call('confirm_typed_import', args) as Promise<WindowAnswers['confirm_typed_import']>,
    preview_import: (args: WindowCommands['preview_import']) => call('preview_import', args) as Promise<WindowAnswers['preview_import']>,
    check_import: (args: WindowCommands['check_import']) => call('check_import', args) as Promise<WindowAnswers['check_import']>,
    run_import: (args: WindowCommands['run_import']) => call('run_import', args) as Promise<WindowAnswers['run_import']>,
    choose_message_folder: () => call('choose_message_folder') as Promise<WindowAnswers['choose_message_folder']>,
    message_folder_part: (args: WindowCommands['message_folder_part']) => call('message_folder_part', args) as Promise<WindowAnswers['message_folder_part']>,
    open_original: (args: WindowCommands['open_original']) => call('open_original', args) as Promise<WindowAnswers['open_original']>,
    sharing_status: () => call('sharing_status') as Promise<WindowAnswers['sharing_status']>,
    start_sharing: () => call('start_sharing') as Promise<WindowAnswers['start_sharing']>,
    stop_sharing: () => call('stop_sharing') as Promise<WindowAnswers['stop_sharing']>,
    begin_pairing: () => call('begin_pairing') as Promise<WindowAnswers['begin_pairing']>,
    cancel_pairing: () => call('cancel_pairing') as Promise<WindowAnswers['cancel_pairing']>,
    nearby_hosts: () => call('nearby_hosts') as Promise<WindowAnswers['nearby_hosts']>,
    connected_desks: () => call('connected_desks') as Promise<WindowAnswers['connected_desks']>,
    pair_with_host: (args: WindowCommands['pair_with_host']) => call('pair_with_host', args) as Promise<WindowAnswers['pair_with_host']>,
    connect_to_host: (args: WindowCommands['connect_to_host']) => call('connect_to_host', args) as Promise<WindowAnswers['connect_to_host']>,
    join_shared_here: (args: WindowCommands['join_shared_here']) => call('join_shared_here', args) as Promise<WindowAnswers['join_shared_here']>,
    disconnect_from_host: () => call('disconnect_from_host') as Promise<WindowAnswers['disconnect_from_host']>,
    connection_status: () => call('connection_status') as Promise<WindowAnswers['connection_status']>,
    known_hosts: () => call('known_hosts') as Promise<WindowAnswers['known_hosts']>,
    diagnostics_report: (args: WindowCommands['diagnostics_report']) => call('diagnostics_report', args) as Promise<WindowAnswers['diagnostics_report']>,
    save_diagnostics: (args: WindowCommands['save_diagnostics']) => call('save_diagnostics', args) as Promise<WindowAnswers['save_diagnostics']>,
    check_for_update: () => call('check_for_update') as Promise<WindowAnswers['check_for_update']>,
    app_version: () => call('app_version') as Promise<WindowAnswers['app_version']>,
    update_keeper: () => call('update_keeper') as Promise<WindowAnswers['update_keeper']>,
  };
}

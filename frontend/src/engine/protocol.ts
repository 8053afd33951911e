// Types of the engine protocol and of the window layer's records as the page receives them.
import type { Json } from './json';
import type { CommandError, Value, Whole } from './generated/commands';

// The records the engine's descriptors declare are printed from them (generated/commands.ts).
export type {
  CommandError,
  DatabaseInfo,
  MaintenanceState,
  News,
  Notice,
  Said,
  Value,
  Whole,
} from './generated/commands';

export type ValueKind =
  | 'null'
  | 'text'
  | 'integer'
  | 'number'
  | 'boolean'
  | 'decimal'
  | 'date'
  | 'time'
  | 'timestamp';

export type CommandErrorKind = CommandError['error'];

/** One engine request: {"command": name, "args": {...}}; requests without arguments carry no args. */
export interface Command {
  command: string;
  args?: Record<string, unknown>;
}

/** One engine answer: {"response": name, "data": payload}; `done` carries no data. */
export interface Response {
  response: string;
  data?: unknown;
}

export interface Currency {
  symbol: string;
  after: boolean;
  places: number;
  brackets: boolean;
}

export type FieldType =
  | { kind: 'text'; max_len?: number | null }
  | { kind: 'memo' }
  | { kind: 'integer' }
  | { kind: 'number' }
  | { kind: 'decimal'; scale: number; currency?: Currency | null }
  | { kind: 'boolean' }
  | { kind: 'date' }
  | { kind: 'time' }
  | { kind: 'timestamp' };

export type FieldDefault =
  | { default: 'value'; value: Value }
  | { default: 'now' }
  | { default: 'today' }
  | { default: 'expression'; sql?: string };

/** A field's formatting as the page reads it. */
export interface Shown {
  separator?: boolean;
  date?: 'day' | 'month_year' | 'year';
}

/** The members of a field definition that the page reads; the rest is carried whole. */
export interface FieldDef {
  ident: string;
  display_name: string;
  field_type: FieldType;
  default_value?: FieldDefault | null;
  calculated?: boolean;
  summarises?: boolean;
  /** Present on a field that numbers its records. */
  counts?: unknown;
  read_only?: boolean;
  shown?: Shown | null;
  [key: string]: unknown;
}

export interface TableSummary {
  ident: string;
  display_name: string;
  folder?: string | null;
  [key: string]: unknown;
}

export interface TableDef {
  ident: string;
  display_name: string;
  fields: FieldDef[];
  folder?: string | null;
  rights?: { create: boolean; update: boolean; delete: boolean } | null;
  [key: string]: unknown;
}

// Saved designs as the list commands answer them; only the members the page reads are named.

type Design = { name: string; [key: string]: unknown };

export interface SavedFind {
  name: string;
  find: Record<string, unknown>;
  created_at: string;
}

export interface SavedForm {
  form: Design;
  created_at: string;
  updated_at: string;
}

export interface SavedGrid {
  grid: Design;
  created_at: string;
  updated_at: string;
}

export interface SavedMacro {
  macro: Design;
  created_at: string;
  updated_at: string;
}

export interface SavedReport {
  report: Design & { table: string };
  folder?: string | null;
  created_at: string;
  updated_at: string;
}

export interface SavedQuery {
  name: string;
  query: { table: string; [key: string]: unknown };
  created_at: string;
  updated_at: string;
}

/** A named, ordered group of tables the page shows together; `tables` are table idents. */
export interface App {
  name: string;
  tables: string[];
}

/** One side of a relationship: a table ident and its join field idents in pair order (`_id` for the record number). */
export interface Side {
  table: string;
  fields: string[];
}

/** A relationship as it is saved: its name and its two sides, paired field by field. */
export interface Relationship {
  name: string;
  from: Side;
  to: Side;
}

/** How many records on one side one record on the other side can be joined to. */
export type Several = 'one' | 'several';

/** A relationship as the engine describes it, with the display names of its tables and fields. */
export interface Related extends Relationship {
  from_table_name: string;
  to_table_name: string;
  from_field_names: string[];
  to_field_names: string[];
  /** How many `to` records one `from` record meets. */
  to_many: Several;
  /** How many `from` records one `to` record meets. */
  from_many: Several;
}

/** One edit of `commit_edit`; only the members the range check reads are named. */
export interface RecordEdit {
  edit?: string;
  values?: Record<string, Value>;
  [key: string]: unknown;
}

// Records of the window layer.

export interface RestoredAtOpen {
  restored_from: string;
  previous_database: string | null;
  other_database: boolean;
}

export interface SharedAtOpen {
  address: string | null;
  refused: CommandError | null;
}

export interface OpenedDatabase {
  database: string;
  display_name: string;
  created: boolean;
  restore: RestoredAtOpen | null;
  backups: string;
  off_machine: string | null;
  off_machine_error: string | null;
  backups_running: boolean;
  database_id: string | null;
  shared_at_open?: SharedAtOpen;
}

export interface RecentDatabase {
  path: string;
  display_name: string;
  last_opened: string;
  exists: boolean;
  database_id: string | null;
  set_aside: boolean;
}

export interface StartNotice {
  not_found?: { path: string; display_name: string };
  refused?: { path: string; error: CommandError };
}

export interface HostConnection {
  database: string;
  server: string;
  signed_in_as: string;
  address: string;
  database_id: string | null;
  here?: string;
}

export type JoinOutcome = { joined: HostConnection } | { opened: OpenedDatabase };

export interface KnownHost {
  database: string;
  server: string;
  fingerprint: string;
  address: string | null;
  database_id: string | null;
  last_connected: string | null;
}

export interface NearbyHost {
  instance: string;
  database: string;
  server: string;
  address: string | null;
  addresses: string[];
  fingerprint: string;
  protocol: number;
}

export interface Arrivals {
  links: string[];
  files: string[];
  new_databases?: { path: string; display_name: string }[];
}

export interface LinkKinds {
  built_in: string[];
  added: string[];
  never: string[];
  ignored: string[];
}

export interface SharingStatus {
  on: boolean;
  address: string | null;
  fingerprint: string | null;
  pairing: { code: string; seconds_left: Whole } | null;
}

export interface ConnectedDesk {
  person: string;
  device: string;
  address: string | null;
}

export interface BackupStatus {
  snapshots: Whole;
  latest: string | null;
  total_bytes: Whole;
  failures: Whole;
  last_error: string | null;
  same_disk_as_database: boolean;
  remote: string | null;
  remote_snapshots: Whole;
  remote_error: string | null;
  replaced_copies: Whole;
  replaced_bytes: Whole;
  oldest_replaced: Whole | null;
  [key: string]: unknown;
}

/** The moment a snapshot was taken, in the computer's local time. */
export interface SnapshotStamp {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
  second: number;
}

/** One moment the database can go back to: a snapshot here, off the machine, or both. */
export interface RestorePoint {
  stamp: string;
  at: SnapshotStamp;
  days_ago: number;
  bytes: Whole;
  on_this_computer: string | null;
  off_machine: string | null;
}

/** A restore staged for the next start: the marker beside the database. */
export interface PendingRestore {
  pending: string;
  replaced: string;
  source: string;
  staged_at: string;
}

export interface RestorePoints {
  points: RestorePoint[];
  off_machine: string | null;
  off_machine_error: string | null;
  pending: PendingRestore | null;
}

export interface IntegrityProblem {
  invariant: string;
  detail: string;
}

export interface SnapshotInfo {
  path: string;
  database_name: string;
  format_version: number;
  taken_at: string | null;
  bytes: Whole;
  tables: Whole;
  total_rows: Whole;
  problems: IntegrityProblem[];
  paired_devices: Whole;
}

/** What examining a snapshot warns of, tagged by kind. */
export type RestoreCheck =
  | { kind: 'Damaged'; problems: IntegrityProblem[] }
  | { kind: 'CameFromOffMachine'; store: string }
  | { kind: 'DevicesChange'; in_backup: Whole; now: Whole }
  | { kind: 'NotTheNewest'; newer: Whole }
  | { kind: 'RowsLost'; now: Whole; in_backup: Whole };

/** A restore point examined: what it holds, what restoring it would change, and whether it can be. */
export interface StagedRestore {
  point: RestorePoint;
  file: string;
  report: SnapshotInfo;
  warnings: RestoreCheck[];
  can_restore: boolean;
}

export interface Latest {
  version: string;
  url: string;
  notes: string;
}

export interface WindowClock {
  zone: string;
  offset_minutes: number;
}

// Records of reading and editing rows.

/** The audit columns of a row; a member is absent when its column holds NULL or the table lacks them. */
export interface Audit {
  created_at?: string | null;
  created_by?: string | null;
  updated_at?: string | null;
  updated_by?: string | null;
}

/** One record as the engine hands it out; `values` follow the page's `columns` by position. */
export interface Row {
  id: Whole;
  version: Whole;
  values: Value[];
  audit?: Audit;
}

export interface RowPage {
  columns: string[];
  rows: Row[];
  offset: number;
  total: number;
  table_total: number;
}

export interface SortKey {
  field: string;
  descending?: boolean;
}

/** The answer of `lock_record`: whether the caller holds the lock now, and who does. */
export interface LockAnswer {
  yours: boolean;
  holder: string;
}

export interface CommitOutcome {
  inserted: Whole[];
  updated: number;
  deleted: number;
}

export type ChangeKind = 'added' | 'changed' | 'deleted' | 'restored';

/** One change of one field (or of a whole record) as `record_history` and `table_history` answer it. */
export interface HistoryEntry {
  table: string;
  row_id: Whole;
  field: string | null;
  field_name: string | null;
  at: string;
  by: string;
  by_user_id: Whole | null;
  old: Value;
  new: Value;
  kind: ChangeKind;
}

/** A page of history, newest first. */
export interface History {
  entries: HistoryEntry[];
  more: boolean;
  recorded_since?: string | null;
  nothing_before?: string | null;
}

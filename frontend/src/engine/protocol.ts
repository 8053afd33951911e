// Types of the engine protocol and of the window layer's records as the page receives them.
import type { CommandError, EngineCommand, EngineResponse, Value, Whole } from './generated/commands';

// The engine's records are printed from its command table and record descriptors
// (generated/commands.ts): each in the shape the engine writes it, and, where the page may leave
// members out when it sends one, that looser shape beside it (FieldTypeInput).
export type {
  App,
  Audit,
  ChangeKind,
  CommandError,
  CommitOutcome,
  Counter,
  Criterion,
  Currency,
  CurrencyInput,
  DatabaseInfo,
  FieldDef,
  FieldDefault,
  FieldType,
  FieldTypeInput,
  Find,
  FindInput,
  Highlight,
  ListFromInput,
  ListWhen,
  History,
  HistoryEntry,
  Lock,
  MaintenanceState,
  News,
  Notice,
  Related,
  RequestInput,
  Relationship,
  Row,
  RowEdit,
  RowPage,
  Rule,
  RuleInput,
  Said,
  SavedFind,
  SavedForm,
  SavedGrid,
  SavedMacro,
  SavedQuery,
  SavedReport,
  Several,
  Shown,
  Side,
  SortKey,
  SortKeyInput,
  TableDef,
  TableSummary,
  Test,
  Value,
  Variable,
  Whole,
} from './generated/commands';

export type ValueKind = Value['type'];

export type CommandErrorKind = CommandError['error'];

/** One engine request: {"command": name, "args": {...}}; requests without arguments carry no args. */
export type Command = EngineCommand;

/** One engine answer: {"response": name, "data": payload}; `done` carries no data. */
export type Response = EngineResponse;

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

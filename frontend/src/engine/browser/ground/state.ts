// What a BrowserEngine holds: tables with their rows and designs, the designs outside tables,
// people, locks, maintenance, the news ring, the bin and the history.
import type {
  AddressSource,
  App,
  Audit,
  Device,
  FieldAccessKind,
  FindInput,
  Form,
  Grid,
  HistoryEntry,
  Macro,
  Notice,
  QueryInput,
  Relationship,
  Report,
  SignIn,
  Style,
  TableDef,
  TablePermissions,
  Value,
  Variable,
} from '../../../wire/generated/commands';

/** The one time every stamp the engine writes carries, so its answers compare with a fixed text. */
export const FIXED_STAMP = '2026-08-24 17:02:11';
export const DATABASE_ID = '5e1c0ffee0ddba11cafe0123456789ab';
export const NEWS_KEPT = 1000;

/** What one set of hidden fields (its key) was last shown of a record, and the true version it stands for. */
export interface ShownVersion {
  key: string;
  trueVersion: number;
  version: number;
  updated_at: string | null;
  updated_by: string | null;
}

export interface StoredRow {
  id: number;
  version: number;
  values: Record<string, Value>;
  audit: Audit;
  /** What a sight that hides some fields was last shown of the record (records/shownVersions.ts). */
  shown?: ShownVersion[];
}

export interface Stamped<T> {
  design: T;
  created_at: string;
  updated_at: string;
}

export interface TableState {
  def: TableDef;
  folder: string | null;
  rows: StoredRow[];
  nextId: number;
  sortIndexed: Set<string>;
  finds: Map<string, { find: FindInput; created_at: string }>;
  forms: Map<string, Stamped<Form>>;
  grids: Map<string, Stamped<Grid>>;
  macros: Map<string, Stamped<Macro>>;
  variables: Variable[];
}

export interface UserState {
  id: number;
  login: string;
  display_name: string;
  active: boolean;
  admin: boolean;
  role: string;
}

export interface RoleState {
  id: number;
  name: string;
  is_admin: boolean;
}

export interface GrantState {
  permissions: TablePermissions;
  filter: string | null;
  field_access: Record<string, FieldAccessKind>;
}

export interface MaintenanceHold {
  holder: string;
  mine: boolean;
}

export interface EngineState {
  displayName: string;
  shareOnOpen: boolean;
  tables: Map<string, TableState>;
  retired: Set<string>;
  reports: Map<string, Stamped<Report> & { folder: string | null }>;
  styles: Map<string, Stamped<Style>>;
  queries: Map<string, Stamped<QueryInput>>;
  pins: { reports: string[]; queries: string[] };
  relationships: Map<string, Relationship>;
  apps: App[];
  written: Map<string, string>;
  users: UserState[];
  nextUserId: number;
  roles: RoleState[];
  devices: Device[];
  nextDeviceId: number;
  /** Keyed by role name, a blank, and the table ident. */
  grants: Map<string, GrantState>;
  signIns: SignIn[];
  author: string;
  foreignLocks: Map<string, string>;
  ownLocks: Set<string>;
  maintenance: MaintenanceHold | null;
  /** An update's notice keeps the fields it wrote: a person whose role hides every one of them is not told of it. */
  news: { seq: number; notice: Notice; written?: string[] }[];
  told: number;
  bin: Map<string, StoredRow>;
  history: HistoryEntry[];
  recordedSince: string | null;
  remoteDesk: boolean;
  messageTables: Map<string, MessageTableState>;
}

/** The parts of a message a message table keeps, each in a field of its own. */
export type MessagePart = 'sent' | 'from' | 'to' | 'cc' | 'subject' | 'text' | 'attachments' | 'message_id';

/** A message table as set up in the page: its customers' table and the originals it keeps. */
export interface MessageTableState {
  customers: string;
  relationship: string;
  fields: Record<MessagePart, string>;
  /** The names the parts' fields had when the set-up was last kept, so a part whose field went comes back by it. */
  names: Partial<Record<MessagePart, string>>;
  /** The fields the join paired when it last held, so a join made again pairs the same customers' fields. */
  joined: { customers: string[]; messages: string[] } | null;
  addresses: AddressSource[];
  label: string | null;
  keepsOriginals: boolean;
  originals: Map<number, { name: string; bytes: string }>;
}

export function emptyState(): EngineState {
  return {
    displayName: 'My Database',
    shareOnOpen: false,
    tables: new Map(),
    retired: new Set(),
    reports: new Map(),
    styles: new Map(),
    queries: new Map(),
    pins: { reports: [], queries: [] },
    relationships: new Map(),
    apps: [],
    written: new Map(),
    users: [],
    nextUserId: 1,
    roles: [
      { id: 1, name: 'Administrator', is_admin: true },
      { id: 2, name: 'User', is_admin: false },
    ],
    devices: [],
    nextDeviceId: 1,
    grants: new Map(),
    signIns: [],
    author: 'Local user',
    foreignLocks: new Map(),
    ownLocks: new Set(),
    maintenance: null,
    news: [],
    told: 0,
    bin: new Map(),
    history: [],
    recordedSince: null,
    remoteDesk: false,
    messageTables: new Map(),
  };
}

export const lockKey = (table: string, id: number): string => `${table} ${id}`;
export const grantKey = (role: string, table: string): string => `${role} ${table}`;

export function freshAudit(author: string): Audit {
  return { created_at: FIXED_STAMP, created_by: author, updated_at: FIXED_STAMP, updated_by: author };
}

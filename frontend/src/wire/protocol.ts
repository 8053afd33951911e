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
  StrandedRecords,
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

// Records of the window layer: printed with the window commands from the shell's answer records
// (generated/windowCommands.ts), in the shape the shell writes them.
export type {
  Arrivals,
  BackupStatus,
  ConnectedDesk,
  IntegrityProblem,
  LinkKinds,
  MessageFolderListing,
  OpenReport as OpenedDatabase,
  OtherCopies,
  OtherCopy,
  PendingRestore,
  RecentDatabase,
  RestoreApplied as RestoredAtOpen,
  RestoreCheck,
  RestorePoint,
  RestorePoints,
  SharedAtOpen,
  SharingStatus,
  SnapshotInfo,
  SnapshotStamp,
  StagedRestore,
  StartNotice,
  UpdateOffer as Latest,
} from './generated/windowCommands';
import type { OpenReport as OpenedDatabase } from './generated/windowCommands';

// The sharing client's records, as the window commands answer them.
export type { HostConnection, JoinOutcome, KnownHost, NearbyHost } from './generated/windowCommands';

export interface WindowClock {
  zone: string;
  offset_minutes: number;
}

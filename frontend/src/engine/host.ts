// The host the page is given at start: the engine, the desktop program's services, and the stores of
// the areas that the app's stores ask (grid, panels, choices, lists, designs, ...). The frame gives
// the areas (frame/pageAreas.ts), so a store below the screens reaches a screen's store only here.
import type { Component } from 'svelte';
import type {
  Arrivals,
  BackupStatus,
  OtherCopies,
  ConnectedDesk,
  FieldDef,
  FindInput,
  HostConnection,
  JoinOutcome,
  KnownHost,
  Latest,
  LinkKinds,
  NearbyHost,
  Notice,
  OpenedDatabase,
  PendingRestore,
  RecentDatabase,
  RestorePoints,
  Said,
  SharingStatus,
  SortKey,
  StagedRestore,
  StartNotice,
  WindowClock,
} from '../wire/protocol';
import type { MessageRead } from '../wire/generated/commands';
import type { MessageFolderListing, PairedHost, SavedWebPage } from '../wire/generated/windowCommands';
import type { RegionTold } from '../values/locale';
import { provideHost, type HostAdapter } from './client';

export interface RestoreAdapter {
  openReport(): Promise<OpenedDatabase | null>;
  /** The restore points; with `listOffMachine`, only those on this computer, which are at hand at once. */
  list(): Promise<RestorePoints>;
  /** The copies kept off this machine, asked for apart because the store may be slow or silent. */
  listOffMachine?(): Promise<RestorePoints>;
  examine(stamp: string): Promise<StagedRestore>;
  stage(stamp: string): Promise<PendingRestore>;
  cancel(): Promise<unknown>;
  backupStatus(): Promise<BackupStatus | null>;
  /** The copies of other databases of this file name (a lost computer's, a carried backups folder), listed apart. */
  others?(): Promise<OtherCopies>;
  examineOther?(copy: string): Promise<StagedRestore>;
  /** Into this database, which the program allows only while it holds no table. */
  stageOther?(copy: string): Promise<PendingRestore>;
  /** As a new database file at the path the person chose; answers the path written. */
  restoreAsNew?(copy: string, path: string): Promise<string>;
}

export interface ImporterAdapter {
  choose(): Promise<unknown>;
  chooseFolder(): Promise<unknown>;
  confirmTyped(path: string): Promise<unknown>;
  preview(path: string, options: unknown): Promise<unknown>;
  check(path: string, options: unknown, plan: unknown): Promise<unknown>;
  run(path: string, options: unknown, plan: unknown): Promise<unknown>;
}

/** A folder of saved mail files as the folder picker's command lists it. */
export type { MessageFolderListing };

export interface MailFilesAdapter {
  /** Shows the folder picker; null when no folder was chosen. */
  chooseFolder(): Promise<MessageFolderListing | null>;
  /** Reads (or, with `file`, files) at most 100 of a chosen folder's files for a message table. */
  folderPart(table: string, folder: string, names: string[], file: boolean): Promise<MessageRead[]>;
  /** Opens a filed message's kept original with the system's program for it. */
  openOriginal(table: string, id: number): Promise<unknown>;
}

export interface FilesAdapter {
  chooseToOpen(): Promise<string | null>;
  /** Asks the person, in the program's own box, whether to open the typed path: true once it may be opened. */
  confirmTypedOpen?(path: string): Promise<boolean>;
  chooseToCreate(suggested: string): Promise<string | null>;
  open(path: string): Promise<OpenedDatabase>;
  create(path: string, displayName: string): Promise<OpenedDatabase>;
  openInNewWindow?(path: string): Promise<unknown>;
  joinHere?(path: string, login: string, password: string): Promise<JoinOutcome>;
  recent(): Promise<RecentDatabase[]>;
  recentForLinks(): Promise<RecentDatabase[]>;
  forget(path: string): Promise<unknown>;
  startNotice?(): Promise<StartNotice | null>;
  chooseTemplateToSave(suggested: string): Promise<string | null>;
  chooseTemplateToOpen(): Promise<string | null>;
  writeText(path: string, text: string): Promise<unknown>;
  readText(path: string): Promise<string>;
}

export interface ExportFilesAdapter {
  choose(suggested: string): Promise<string | null>;
  write(path: string, text: string): Promise<unknown>;
}

export interface SharingAdapter {
  status(): Promise<SharingStatus>;
  start(): Promise<SharingStatus>;
  stop(): Promise<SharingStatus>;
  beginPairing(): Promise<SharingStatus>;
  cancelPairing(): Promise<SharingStatus>;
  nearby(): Promise<NearbyHost[]>;
  pair(host: NearbyHost, code: string): Promise<PairedHost>;
  connect(host: NearbyHost, login: string, password: string): Promise<HostConnection>;
  connection(): Promise<HostConnection | null>;
  disconnect(): Promise<null>;
  known(): Promise<KnownHost[]>;
  desks(): Promise<ConnectedDesk[]>;
}

export interface UpdatesAdapter {
  version(): Promise<string | null>;
  latest(): Promise<Latest | 'managed' | null>;
  keeper(): Promise<string | null>;
}

export interface DiagnosticsAdapter {
  report(clock: WindowClock | null): Promise<string>;
  save(report: string): Promise<string | null>;
}

/** The paper, its orientation and the margin in mm that the window's print operation starts from. */
export interface PrintPageSetup {
  paper: string;
  orientation: string;
  margin: number;
}

export interface DisplayAdapter {
  zoom(factor: number): Promise<unknown>;
  desktopTextScale(): Promise<number | null>;
  /** The paper, orientation and margin (mm) of the window's next print; a browser's print dialog decides by itself. */
  printSetup?(setup: PrintPageSetup): Promise<unknown>;
  /** The regions the program was started in, for numbers, money and times ("de-DE"), each null when it has none. */
  regionalLocales?(): Promise<RegionTold | null>;
}

export interface WindowAdapter {
  setTitle(title: string): Promise<unknown>;
  setMinWidth(width: number): Promise<unknown>;
  toggleFullScreen(): Promise<unknown>;
  takeFunctionKeys(keys: string[]): Promise<unknown>;
}

export interface ArrivalsAdapter {
  take(): Promise<Arrivals>;
  handOver(link: string): Promise<boolean>;
}

export interface LinkKindsAdapter {
  list(): Promise<LinkKinds>;
  add(name: string): Promise<LinkKinds>;
  remove(name: string): Promise<LinkKinds>;
}

export interface LinkOpener {
  open(url: string): Promise<unknown>;
  openLink(url: string): Promise<unknown>;
}

export interface WebPagesAdapter {
  choose(suggested: string, report: string): Promise<string | null>;
  chooseTemplate(report: string | null, suggested: string | null): Promise<string | null>;
  save(page: unknown, template: string | null, path: string, report: string): Promise<SavedWebPage>;
  savedTo(report: string): Promise<string | null>;
}

/** Where the grid stands, as the Back trail keeps it; the find and sort are the grid's own records. */
export interface GridPlace {
  table: string;
  /** The find the grid shows, as the grid store holds it, or null for all records. */
  find: FindInput | null;
  /** The saved find's name when the find is a saved one. */
  findName: string | null;
  /** What the grid says it shows instead of a find's name (a related list, a step's find). */
  findSaid: Said | null;
  /** The record whose related records the grid shows, as the grid store holds it, or null. */
  relatedTo: unknown;
  sort: SortKey[];
  /** The record in view, or null. */
  id: number | null;
  /** The first row of the page in view. */
  offset: number;
  /** The grid is leaving, loading or visiting a record: the place is not settled. */
  busy: boolean;
}

/**
 * Components the frame mounts for other areas, without properties. Each stays empty (null) until
 * its area provides it; the frame then places it where it belongs.
 */
export interface FrameParts {
  /** Always mounted: designs a grid of the person's own (started by `gridDesigner.openNew`). */
  gridDesigner: Component | null;
  /** Always mounted: asks whether to save, discard or stay before a move leaves unsaved record edits. */
  leavingDialog: Component | null;
  /** Always mounted: asks before a save that would leave records of another table pointing at nothing. */
  strandedDialog: Component | null;
  /** A macro's step message; the frame shows it on every screen but the table screen, which has its own place for it. */
  stepMessage: Component | null;
  /** Shown while `messages.tableToSetUp()` names a table. */
  messageSetup: Component | null;
  /** Shown while `messages.folderFor()` names a message table. */
  messageFolder: Component | null;
  /** The screen of a message table ({screen: "messages", table}). */
  messageTable: Component | null;
}

/** What the frame's stores ask of the stores of other areas; an area not given does nothing and reports nothing. */
export interface Areas {
  /** The grid store of the table screen. */
  grid: {
    table(): string | null;
    place(): GridPlace | null;
    reload(): Promise<void>;
    refreshKeepingEdits(): Promise<void>;
    markChanged(ids: unknown[]): void;
    markDeparted(ids: unknown[]): void;
    markBusy(id: unknown, holder: string, yours?: boolean): void;
    markFreed(id: unknown): void;
    hasUnsavedEdits(): boolean;
    /** Asks about unsaved record edits, then calls going or stayed. */
    leaveThen(going: () => void, stayed: () => void): void;
    forget(): void;
    /** Waits until the record loops running now have ended (each is asked to stop). */
    runEnded(): Promise<void>;
    restore(place: GridPlace): Promise<void>;
    /** The records the grid's last save deleted and can still put back, and their table when not the grid's. */
    undoable(): { ids: number[]; table?: string } | null;
    /** Makes the row of that record current when it is on the page; false when it is not. */
    showRow(id: number): boolean;
    /** Puts those records back; true when it did. */
    undo(): Promise<boolean>;
  };
  /** The related-record panels: a notice they take is not handled again; `rereadAll` after a catch-up. */
  panels: { noticed(notice: Notice): boolean; rereadAll(): Promise<void> };
  /** The choice lists of fields: read again after their table changed; `read` reads a field's list when it is kept in a table. */
  choices: { noticed(table: string): void; read(table: string, field: FieldDef): void };
  /** The lists the news reloads after a change of the kind each names. */
  lists: {
    reloadMacros(): Promise<void>;
    reloadGrids(): Promise<void>;
    reloadVariables(): Promise<void>;
    reloadMessageTables(): Promise<void>;
    reloadPeople(): Promise<void>;
  };
  designs: {
    /** The designs with unsaved changes: the form, then the report, then the macro. */
    unsaved(): { kind: 'form' | 'report' | 'macro'; name: string }[];
    save(kind: 'form' | 'report' | 'macro'): Promise<string | null>;
    discard(kind: 'form' | 'report' | 'macro'): void;
    openReportName(): string | null;
    /** Opens a saved report in the reports store, so the reports screen shows it. */
    openReport(name: string): void;
  };
  /** The grid designer, once its area provides it: starts designing a new grid of a table. */
  gridDesigner: { openNew(table: string): void } | null;
  /** The macros' pressing store: dismisses a step message that is showing; stops the macros running. */
  pressing: { dismissMessage(): void; stopRuns(): Promise<void> };
  /** The messages store. */
  messages: {
    /** The sharing computer runs a version too old for message tables. */
    olderHost(): boolean;
    /** The database has at least one message table. */
    hasTables(): boolean;
    /** The table whose message set-up is asked for, or null. */
    tableToSetUp(): string | null;
    /** The message table whose folder of messages is being brought in, or null. */
    folderFor(): string | null;
    /** Whether the table keeps e-mail messages, so it opens on its own screen. */
    keepsMessages(table: string): boolean;
    /** Whether messages are filed against the table's records, so Browse shows them a Messages panel. */
    filesMessages(table: string): boolean;
    /** Reads the message tables unless they were read. */
    ensure(): void;
  };
  /** The import runner: stops an import under way (before the window changes database). */
  imports: { stop(): Promise<void> };
  /** The components of other areas that the frame mounts. */
  frame: FrameParts;
}

/** Everything the page is given at start. A service the program lacks is null (a browser build has none). */
export interface Host {
  /** Carries engine requests; null before a database is reachable. */
  engine: HostAdapter | null;
  restore: RestoreAdapter | null;
  importer: ImporterAdapter | null;
  /** Folders of mail files and originals opened with the system; a browser build has none. */
  mailFiles: MailFilesAdapter | null;
  files: FilesAdapter | null;
  sharing: SharingAdapter | null;
  diagnostics: DiagnosticsAdapter | null;
  display: DisplayAdapter | null;
  window: WindowAdapter | null;
  /** Without the program, these work within the page (a new tab, no arrivals, the suggested name). */
  exportFiles: ExportFilesAdapter;
  updates: UpdatesAdapter;
  arrivals: ArrivalsAdapter;
  linkOpener: LinkOpener;
  /** Without the program, the area that uses each keeps it in memory (see `madeOnce`). */
  linkKinds: LinkKindsAdapter | null;
  webPages: WebPagesAdapter | null;
  areas: Areas;
}

const idle = async () => {};

/** Areas that do nothing and report nothing. */
export function idleAreas(): Areas {
  return {
    grid: {
      table: () => null,
      place: () => null,
      reload: idle,
      refreshKeepingEdits: idle,
      markChanged: () => {},
      markDeparted: () => {},
      markBusy: () => {},
      markFreed: () => {},
      hasUnsavedEdits: () => false,
      leaveThen: (going) => going(),
      forget: () => {},
      runEnded: idle,
      restore: idle,
      undoable: () => null,
      undo: async () => false,
      showRow: () => false,
    },
    panels: { noticed: () => false, rereadAll: idle },
    choices: { noticed: () => {}, read: () => {} },
    lists: {
      reloadMacros: idle,
      reloadGrids: idle,
      reloadVariables: idle,
      reloadMessageTables: idle,
      reloadPeople: idle,
    },
    designs: {
      unsaved: () => [],
      save: async () => null,
      discard: () => {},
      openReportName: () => null,
      openReport: () => {},
    },
    gridDesigner: null,
    pressing: { dismissMessage: () => {}, stopRuns: idle },
    messages: {
      olderHost: () => false,
      hasTables: () => false,
      tableToSetUp: () => null,
      folderFor: () => null,
      keepsMessages: () => false,
      filesMessages: () => false,
      ensure: () => {},
    },
    imports: { stop: idle },
    frame: { gridDesigner: null, leavingDialog: null, strandedDialog: null, stepMessage: null, messageSetup: null, messageFolder: null, messageTable: null },
  };
}

const openInTab = async (url: string) => {
  globalThis.open?.(url, '_blank', 'noopener,noreferrer');
};

/** What a start gives: any service, and any part of the areas. */
export type GivenHost = Partial<Omit<Host, 'areas'>> & { areas?: Partial<Areas> };

function completed(given: GivenHost): Host {
  const areas = { ...idleAreas(), ...given.areas };
  return {
    engine: given.engine ?? null,
    restore: given.restore ?? null,
    importer: given.importer ?? null,
    mailFiles: given.mailFiles ?? null,
    files: given.files ?? null,
    sharing: given.sharing ?? null,
    diagnostics: given.diagnostics ?? null,
    display: given.display ?? null,
    window: given.window ?? null,
    exportFiles: given.exportFiles ?? { choose: async (name) => name, write: async () => undefined },
    updates: given.updates ?? { version: async () => null, latest: async () => null, keeper: async () => null },
    arrivals: given.arrivals ?? { take: async () => ({ links: [], files: [], new_databases: [] }), handOver: async () => false },
    linkOpener: given.linkOpener ?? {
      open: openInTab,
      openLink: async (url) => {
        if (/^file:/i.test(url.trim())) throw new Error('a browser build cannot open files on this computer');
        await openInTab(url);
      },
    },
    linkKinds: given.linkKinds ?? null,
    webPages: given.webPages ?? null,
    areas,
  };
}

let current: Host = completed({});

/** Gives the page its host; what is not given is absent or idle. Called once at start (and by each test). */
export function startHost(given: GivenHost = {}): Host {
  current = completed(given);
  provideHost(current.engine);
  return current;
}

/** The page's host. */
export function pageHost(): Host {
  return current;
}

/** The service of that slot, made by the area the first time when the host has none. */
export function madeOnce<K extends 'linkKinds' | 'webPages'>(slot: K, make: () => NonNullable<Host[K]>): NonNullable<Host[K]> {
  const made = (current[slot] ??= make());
  return made as NonNullable<Host[K]>;
}

/** The files service, which the databases screen cannot do without. */
export function filesService(): FilesAdapter {
  if (!current.files) throw new Error('no files API has been provided');
  return current.files;
}

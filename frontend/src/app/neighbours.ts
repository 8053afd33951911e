// What the frame's stores ask of the stores of other areas (grid, panels, designers, macros, ...).
// Those areas fill these in when they are built; until then each does nothing and reports nothing.
// An area fills its members in when its module is loaded, before the frame mounts: the frame reads
// them as it draws and does not watch them change afterwards.
import type { Component } from 'svelte';
import type { FieldDef, Notice, Said } from '../engine/protocol';

/** Where the grid stands, as the Back trail keeps it; the find and sort are the grid's own records. */
export interface GridPlace {
  table: string;
  /** The find the grid shows, as the grid store holds it, or null for all records. */
  find: unknown;
  /** The saved find's name when the find is a saved one. */
  findName: string | null;
  /** What the grid says it shows instead of a find's name (a related list, a step's find). */
  findSaid: Said | null;
  /** The record whose related records the grid shows, as the grid store holds it, or null. */
  relatedTo: unknown;
  sort: unknown[];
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
  /** Always mounted: offers what to do with record edits that could not be saved. */
  strandedDialog: Component | null;
  /** A macro's step message; the frame shows it on every screen but the table screen, which has its own place for it. */
  stepMessage: Component | null;
  /** Shown while `messages.tableToSetUp()` names a table. */
  messageSetup: Component | null;
  /** Shown while `messages.folderToFile()` names a folder. */
  messageFolder: Component | null;
}

export interface Neighbours {
  /** The grid store of the table screen. */
  grid: {
    table(): string | null;
    place(): GridPlace | null;
    reload(): Promise<void>;
    refreshKeepingEdits(): Promise<void>;
    markChanged(ids: unknown[]): void;
    markDeparted(ids: unknown[]): void;
    markBusy(id: unknown, holder: string): void;
    markFreed(id: unknown): void;
    hasUnsavedEdits(): boolean;
    /** Asks about unsaved record edits, then calls going or stayed. */
    leaveThen(going: () => void, stayed: () => void): void;
    forget(): void;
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
    /** The folder of mail files being filed, or null. */
    folderToFile(): string | null;
  };
  /** The import runner: stops an import under way (before the window changes database). */
  imports: { stop(): Promise<void> };
  /** The components of other areas that the frame mounts. */
  frame: FrameParts;
}

const idle = async () => {};

export const neighbours: Neighbours = {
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
  messages: { olderHost: () => false, hasTables: () => false, tableToSetUp: () => null, folderToFile: () => null },
  imports: { stop: idle },
  frame: { gridDesigner: null, strandedDialog: null, stepMessage: null, messageSetup: null, messageFolder: null },
};

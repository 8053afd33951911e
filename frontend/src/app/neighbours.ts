// What the frame's stores ask of the stores of other areas (grid, panels, designers, macros, ...).
// Those areas fill these in when they are built; until then each does nothing and reports nothing.
import type { Notice, Said } from '../engine/protocol';

export interface GridPlace {
  table: string;
  find: unknown;
  findName: string | null;
  findSaid: Said | null;
  relatedTo: unknown;
  sort: unknown[];
  id: number | null;
  offset: number;
  /** The grid is leaving, loading or visiting a record: the place is not settled. */
  busy: boolean;
}

export interface Neighbours {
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
  panels: { noticed(notice: Notice): boolean; rereadAll(): Promise<void> };
  choices: { noticed(table: string): void };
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
  pressing: { dismissMessage(): void; stopRuns(): Promise<void> };
  /** The messages store: whether the sharing computer is too old for message tables, and whether there are any. */
  messages: { olderHost(): boolean; hasTables(): boolean };
  imports: { stop(): Promise<void> };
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
  choices: { noticed: () => {} },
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
  messages: { olderHost: () => false, hasTables: () => false },
  imports: { stop: idle },
};

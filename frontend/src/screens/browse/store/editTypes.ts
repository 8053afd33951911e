// What the grid's edit session holds and asks: unsaved changes, new records, conflicts, and the grid it works for.
import type { FieldDef, Row, TableDef, Value } from '../../../wire/protocol';

export interface Pending {
  version: number;
  values: Record<string, Value>;
}

export interface Draft {
  key: string;
  values: Record<string, Value>;
  made: number;
}

export interface ConflictField {
  field: FieldDef;
  mine: Value;
  theirs: Value;
}

export interface Conflict {
  rowId: number;
  /** Who saved the record since: another person, never the one typing (null when unknown or when it was them). */
  by: string | null;
  /** The last save was the person's own, from another page: no rival to name. */
  ownSave: boolean;
  /** The record is back at an earlier version than the one the change was typed on: the database was restored since. */
  wentBack: boolean;
  gone: boolean;
  deleting: boolean;
  fields: ConflictField[];
}

export interface SaveOptions {
  table?: string;
  /** Carries the person's answer about stranded records from one save to the next (a record loop asks once). */
  stranding?: { answer?: boolean };
}

/** What the session asks of the grid whose records it changes. */
export interface EditSite {
  readonly table: string | null;
  readonly def: TableDef | null;
  readonly fields: FieldDef[];
  /** A record loop runs: lost locks then keep the changes. */
  readonly running: boolean;
  rowOf(id: number): Row | null;
  /** The value read for a field of a row, without the person's change. */
  valueRead(row: Row, ident: string): Value;
  /** Reads the page again (after a save or an undo of this table's records). */
  read(): Promise<void>;
  /** Reads the page again, keeping every unsaved change. */
  refreshKeepingEdits(): Promise<void>;
}

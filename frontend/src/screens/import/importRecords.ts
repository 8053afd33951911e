// The records of the import commands as the page reads and sends them.
import type { FieldType, Shown } from '../../wire/protocol';
import type { Said } from '../../wire/generated/commands';

export type SourceKind = 'delimited' | 'dbase' | 'spreadsheet' | 'access';

export interface ReadOptions {
  delimiter?: string | null;
  has_header?: boolean | null;
  encoding?: string | null;
  part?: string | null;
  /** "," or ".": the mark before the decimals the file's numbers are read with, without their marks between thousands. */
  decimal_mark?: string | null;
}

export interface Remark {
  message: string;
  said: Said;
}

export interface PlannedField {
  display_name: string;
  field_type: FieldType;
  target: string | null;
  shown?: Shown;
}

/** What the check read, handed back unchanged with the run so it can refuse when anything moved. */
export interface Reading {
  file: string;
  records: [number, number, number][];
  choice: { match_on: string[]; add_rest: boolean; empty_clears: boolean } | null;
}

/** An import that updates the records its rows match instead of adding rows. */
export interface Updating {
  match_on: string[];
  add_rest: boolean;
  empty_clears: boolean;
  read: Reading | null;
}

export interface ImportPlan {
  table_name: string;
  fields: PlannedField[];
  into: string | null;
  widen: boolean;
  update: Updating | null;
}

export interface SourceColumn {
  source_name: string;
  source_type: string;
  field_type: FieldType;
  samples: string[];
  money: boolean;
  shown?: Shown;
}

export interface SourcePreview {
  suggested_name: string;
  fields: SourceColumn[];
  rows: number;
  skipped_deleted: number;
  encoding: string;
  encoding_inferred: boolean;
  warnings: string[];
  parts: string[];
  part: string | null;
  remarks: Remark[];
  /** An encoding the file's bytes point to when it names none and the one guessed may be wrong. */
  encoding_suggested?: string | null;
  /** The next likeliest encoding of a guessed one, which reads the file otherwise. */
  encoding_other?: string | null;
}

export interface ImportPreview {
  path: string;
  kind: SourceKind;
  preview: SourcePreview;
  plan: ImportPlan;
  delimiter: string | null;
}

/** What an update would do, as the check counted it. */
export interface UpdateCheck {
  updated: number;
  unchanged: number;
  added: number;
  unmatched: number;
  blank: number;
  stops: Remark[];
  stops_more: number;
  stopping_rows: number;
  reading: Reading;
}

/** A field of the existing table that would be widened so that the file's values fit. */
export interface Widening {
  field: string;
  display_name: string;
  from: FieldType;
  to: FieldType;
  saves: number;
  message: string;
  said: Said;
}

export interface ImportCheck {
  emptied: number[];
  widenings: Widening[];
  remarks: Remark[];
  update: UpdateCheck | null;
  stops: Remark[];
}

export interface ImportOutcome {
  table: string;
  rows_imported: number;
  skipped_deleted: number;
  emptied: number[];
  warnings: string[];
  updated: number;
  unchanged: number;
  left_out: number;
}

/** The importer's answers, read with their shapes checked as far as the page relies on them. */
/** A folder of Approach files as the back end found it. */
export type LeftOutReason = 'approach_view' | 'paradox' | 'index' | 'orphan_memo' | 'unused_memo' | 'linked_out' | 'unreadable_name' | 'other';

export interface FolderTable {
  path: string;
  name: string;
  memo: string | null;
  size: number;
}

export interface FolderScan {
  folder: string;
  tables: FolderTable[];
  left_out: { reason: LeftOutReason; files: string[] }[];
  folders: string[];
}

export function isFolderScan(value: unknown): value is FolderScan {
  const v = value as FolderScan;
  return !!v && typeof v === 'object' && typeof v.folder === 'string' && Array.isArray(v.tables);
}

export function asPreview(value: unknown): ImportPreview {
  const v = value as ImportPreview;
  if (!v || typeof v !== 'object' || !v.preview || !v.plan) throw new Error('unexpected answer to preview_import');
  return v;
}
export function asCheck(value: unknown): ImportCheck {
  const v = value as ImportCheck;
  if (!v || !Array.isArray(v.emptied)) throw new Error('unexpected answer to check_import');
  return v;
}
export function asOutcome(value: unknown): ImportOutcome {
  const v = value as ImportOutcome;
  if (!v || typeof v.table !== 'string') throw new Error('unexpected answer to run_import');
  return v;
}

// The report of an import that the structure summary shows: what each file became, what was left out.
import type { FolderScan, ImportOutcome, Remark, Widening } from './importRecords';
import { remarkText } from './remarkText';

export type ReportState = 'imported' | 'failed' | 'importing' | 'notReached' | 'unticked';

export interface ReportFile {
  name: string;
  table: string | null;
  records: number | null;
  emptied: number;
  state: ReportState;
  reason: string | null;
  row: number;
  added: boolean;
  updated: number;
  unchanged: number;
  /** Rows of the file matched to no record and not added; only for an update, and then a number. */
  leftOut: number | null;
  notes: string[];
  widened: string[];
}

export interface ImportReport {
  folder: string | null;
  files: ReportFile[];
  leftOut: FolderScan['left_out'];
  folders: string[];
}

/** What the report needs of one file's import, a folder's row or a single import alike. */
export interface ReportedImport {
  name: string;
  ticked: boolean;
  state: 'waiting' | 'importing' | 'imported' | 'failed';
  outcome: ImportOutcome | null;
  failure: string | null;
  unreadable: string | null;
  /** The plan went into a table that was there before; `updates` when it updates its records. */
  into: boolean;
  updates: boolean;
  previewRemarks: Remark[];
  checkRemarks: Remark[];
  widenings: Widening[];
}

function reportState(file: ReportedImport): ReportState {
  if (file.state === 'imported' || file.state === 'failed' || file.state === 'importing') return file.state;
  return file.ticked ? 'notReached' : 'unticked';
}

export function reportFile(file: ReportedImport, row: number): ReportFile {
  const state = reportState(file);
  const imported = state === 'imported';
  const outcome = file.outcome;
  return {
    name: file.name,
    table: outcome?.table ?? null,
    records: outcome ? outcome.rows_imported : null,
    emptied: (outcome?.emptied ?? []).reduce((a, b) => a + b, 0),
    state,
    reason: file.failure ?? (state === 'unticked' ? file.unreadable : null),
    row,
    added: file.into,
    updated: outcome?.updated ?? 0,
    unchanged: outcome?.unchanged ?? 0,
    leftOut: file.updates ? (outcome?.left_out ?? 0) : null,
    notes: imported ? [...file.previewRemarks, ...file.checkRemarks].map(remarkText) : [],
    widened: imported ? file.widenings.map((w) => w.display_name) : [],
  };
}

/** The report of a folder's files, in the scan's order, with what the scan left out. */
export function folderReport(scan: FolderScan, files: ReportedImport[]): ImportReport {
  return { folder: scan.folder, files: files.map(reportFile), leftOut: scan.left_out, folders: scan.folders };
}

/** The report of one file imported by the wizard. */
export function singleReport(file: ReportedImport): ImportReport {
  return { folder: null, files: [reportFile(file, 0)], leftOut: [], folders: [] };
}

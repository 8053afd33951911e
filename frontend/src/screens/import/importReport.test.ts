// The report of an import, as the structure summary shows it, and the summary's requests.
import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { tEnglish as en } from '../../i18n';
import { folderReport, singleReport, type ReportedImport } from './importReport';
import type { ImportOutcome } from './importRecords';
import StructureSummary from './StructureSummary.svelte';

const said = (key: string) => ({ key, params: {} });
const outcome = (over: Partial<ImportOutcome> = {}): ImportOutcome => ({
  table: 'Customers',
  rows_imported: 12,
  skipped_deleted: 0,
  emptied: [1, 0, 2],
  warnings: [],
  updated: 0,
  unchanged: 0,
  left_out: 0,
  ...over,
});
const file = (over: Partial<ReportedImport>): ReportedImport => ({
  name: 'CUST.DBF',
  ticked: true,
  state: 'imported',
  outcome: outcome(),
  failure: null,
  unreadable: null,
  into: false,
  updates: false,
  previewRemarks: [{ message: 'from the preview', said: said('x.unknown') }],
  checkRemarks: [{ message: 'from the check', said: said('x.unknown') }],
  widenings: [
    {
      field: 'f_name',
      display_name: 'Name',
      from: { kind: 'text', max_len: 10 },
      to: { kind: 'text', max_len: 64 },
      saves: 3,
      message: 'w',
      said: said('x.unknown'),
    },
  ],
  ...over,
});

describe('the import report', () => {
  it('gives each file its state, its counts and, once imported, its notes and widened fields', () => {
    const scan = { folder: '/data/shop', tables: [], left_out: [{ reason: 'index' as const, files: ['CUST.MDX'] }], folders: ['old'] };
    const report = folderReport(scan, [
      file({}),
      file({ name: 'ORDERS.DBF', state: 'failed', outcome: null, failure: 'the disk is full' }),
      file({ name: 'ITEMS.DBF', state: 'waiting', outcome: null }),
      file({ name: 'BAD.DBF', ticked: false, state: 'waiting', outcome: null, unreadable: 'the header is broken' }),
      file({ name: 'STOCK.DBF', into: true, updates: true, outcome: outcome({ rows_imported: 1, updated: 3, unchanged: 5, left_out: 0 }) }),
    ]);
    expect(report.folder).toBe('/data/shop');
    expect(report.leftOut).toEqual(scan.left_out);
    expect(report.folders).toEqual(['old']);
    const [made, failed, waiting, unticked, updated] = report.files;
    expect(made).toMatchObject({ state: 'imported', table: 'Customers', records: 12, emptied: 3, added: false, leftOut: null, widened: ['Name'] });
    expect(made!.notes).toEqual(['from the preview', 'from the check']);
    expect(failed).toMatchObject({ state: 'failed', reason: 'the disk is full', records: null, notes: [], widened: [], row: 1 });
    expect(waiting).toMatchObject({ state: 'notReached', reason: null });
    expect(unticked).toMatchObject({ state: 'unticked', reason: 'the header is broken' });
    expect(updated).toMatchObject({ added: true, updated: 3, unchanged: 5, leftOut: 0, records: 1 });
  });

  it('shows a failed file with its retry and review, and the rest to import', async () => {
    const onretry = vi.fn();
    const onreview = vi.fn();
    const onrest = vi.fn();
    const scan = { folder: '/data/shop', tables: [], left_out: [], folders: [] };
    const report = folderReport(scan, [
      file({}),
      file({ name: 'ORDERS.DBF', state: 'failed', outcome: null, failure: 'the disk is full' }),
      file({ name: 'ITEMS.DBF', state: 'waiting', outcome: null }),
    ]);
    render(StructureSummary, { report, onretry, onreview, onrest });
    expect(screen.getByText(en('import.done.rows', { count: 12, table: 'Customers' }))).toBeTruthy();
    expect(screen.getByText(en('import.summary.widened', { fields: 'Name' }))).toBeTruthy();
    expect(screen.getByText(en('import.summary.failed', { reason: 'the disk is full' }))).toBeTruthy();
    await fireEvent.click(screen.getByText(en('import.folder.retry')));
    await fireEvent.click(screen.getByText(en('import.folder.review')));
    await fireEvent.click(screen.getByText(en('import.folder.importRest', { count: 1 })));
    expect(onretry).toHaveBeenCalledWith(1);
    expect(onreview).toHaveBeenCalledWith(1);
    expect(onrest).toHaveBeenCalledOnce();
  });

  it('reports a single import as one file without a folder', () => {
    const report = singleReport(file({ previewRemarks: [], checkRemarks: [] }));
    expect(report).toMatchObject({ folder: null, leftOut: [], folders: [] });
    expect(report.files).toHaveLength(1);
    expect(report.files[0]).toMatchObject({ row: 0, state: 'imported', notes: [] });
  });
});

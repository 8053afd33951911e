import type { SavedReport } from '../../wire/protocol';
import type { Layout } from '../../wire/generated/commands';
import { render } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import { chooseLanguage, t } from '../../i18n';
import { schema } from '../../app/schema.svelte';
import { apps } from '../../app/apps.svelte';
import { newReport } from '../reports/newReport';
import { ReportsStore } from '../reports/reports.svelte';
import { HomeStore } from './home.svelte';
import { cardRun } from './cardRun';
import HomeScreen from './HomeScreen.svelte';
import { ran, tableDef, tableSummary } from '../../testing/records';

const sales = tableDef({
  ident: 'sales',
  display_name: 'Sales',
  fields: [{ ident: 'region', display_name: 'Region', field_type: { kind: 'text' } }],
  unique_together: [],
  rights: { create: true, update: true, delete: true },
});
const saved = (name: string, table = 'sales'): SavedReport => ({
  report: { ...newReport(name, 'list', table, sales.fields, t), parameters: [{ ask: 'Which region?', field: 'region', test: 'is' }] },
  folder: null,
  created_at: '',
  updated_at: '',
});
let pins = { reports: ['Gone', 'Broken', 'By region', 'Elsewhere'], queries: ['Missing'] };

function host() {
  return fakeHost({
    list_tables: () => ({
      response: 'tables',
      data: [
        { ident: 'sales', display_name: 'Sales' },
        { ident: 'stock', display_name: 'Stock' },
      ].map((t) => tableSummary(t)),
    }),
    describe_table: () => ({ response: 'table', data: tableDef(sales) }),
    list_reports: () => ({ response: 'reports', data: [saved('Broken'), saved('By region'), saved('Elsewhere', 'stock')] }),
    list_pins: () => ({ response: 'pins', data: pins }),
    list_finds: () => ({ response: 'finds', data: [] }),
    list_queries: () => ({ response: 'queries', data: [] }),
    unpin_report: (args) => {
      pins = { ...pins, reports: pins.reports.filter((n) => n !== args.name) };
      return { response: 'pins', data: pins };
    },
    run_report: (args) => {
      const report = args.report;
      if (report.name === 'Broken') throw { error: 'invalid', data: { message: 'the field “gone” is not in Sales' } };
      return { response: 'ran', data: ran({ report, columns: ['region'], column_fields: sales.fields, answers: [{ type: 'null' }] }) };
    },
  });
}

beforeEach(() => {
  chooseLanguage('en');
  schema.reset();
  apps.all = [{ name: 'Shop', tables: ['sales'] }];
  apps.current = null;
  pins = { reports: ['Gone', 'Broken', 'By region', 'Elsewhere'], queries: ['Missing'] };
});
afterEach(() => (apps.current = null));

describe('the home board', () => {
  it('draws a card per pin in order: an unreadable one says so, a failing run shows its failure, the others draw', async () => {
    const engine = host();
    const board = new HomeStore(new ReportsStore());
    await board.load();
    expect(board.reportCards.map((c) => c.name)).toEqual(['Gone', 'Broken', 'By region', 'Elsewhere']);
    expect(board.reportCards[0]!.problem).toEqual({ key: 'home.unreadable', params: { name: 'Gone' } });
    expect(board.reportCards[1]!.problem).toMatchObject({ failure: {} });
    expect(board.reportCards[2]!.ran).not.toBeNull();
    expect(board.queryCards).toEqual([]);
    // Questions are answered blank, and Browse's find is never sent from the board.
    expect(engine.named('run_report').map((c) => c.args)).toMatchObject([{ answers: [] }, { answers: [] }, { answers: [] }]);
    expect(engine.named('run_report').some((c) => 'found' in (c.args ?? {}))).toBe(false);
  });

  it('leaves out reports on tables the app in use does not hold, and shows the empty board when none is left', async () => {
    host();
    apps.current = 'Shop';
    pins = { reports: ['Elsewhere'], queries: [] };
    const { findByText } = render(HomeScreen);
    expect(await findByText('Nothing is pinned yet.')).toBeInTheDocument();
  });

  it('takes an unpinned card off at once, without running the board again', async () => {
    const engine = host();
    const board = new HomeStore(new ReportsStore());
    await board.load();
    const runs = engine.named('run_report').length;
    await board.unpinReport('By region');
    expect(board.reportCards.map((c) => c.name)).toEqual(['Gone', 'Broken', 'Elsewhere']);
    expect(engine.named('unpin_report')).toHaveLength(1);
    expect(engine.named('run_report')).toHaveLength(runs);
  });

  it('shows the failure on its own card and the other cards beside it', async () => {
    host();
    const { findByText, container } = render(HomeScreen);
    expect(await findByText('the field “gone” is not in Sales')).toBeInTheDocument();
    expect(container.querySelector('[data-home-card="By region"] [data-report-pages]')).not.toBeNull();
    expect(container.querySelector('[data-home-card="Gone"]')?.textContent).toContain('You are not allowed to read the table “Gone” reports on');
  });
});

describe('what a card draws', () => {
  const run = (sizes: number[], layout: Layout = { layout: 'list', columns: [], group_by: null, totals: [] }) =>
    ({
      report: { layout },
      groups: sizes.map((n, g) => ({
        key: { type: 'null' },
        rows: Array.from({ length: n }, () => []),
        count: n,
        totals: [],
        ids: Array.from({ length: n }, (_, i) => g * 100 + i),
      })),
    }) as never;

  it.each([
    [
      [10, 10],
      [10, 10],
    ],
    [
      [30, 30],
      [30, 10],
    ],
    [[50], [40]],
    [[40, 5], [40]],
  ])('groups of %j rows draw %j of them', (sizes, drawn) => {
    const cut = cardRun(run(sizes));
    expect(cut.groups.map((g) => g.rows.length)).toEqual(drawn);
    expect(cut.groups.map((g) => g.ids.length)).toEqual(drawn);
    expect(cut.groups.map((g) => g.count)).toEqual(sizes.slice(0, drawn.length));
  });

  // A sheet per record shows no more than its first two at the top of a card; labels one sheet of them.
  const sheet = {
    columns: 3,
    rows: 7,
    label_w_mm: 63.5,
    label_h_mm: 38.1,
    margin_top_mm: 15.1,
    margin_left_mm: 7.2,
    gap_x_mm: 0,
    gap_y_mm: 0,
    order: 'across' as const,
  };
  it.each([
    ['a letter', { layout: 'letter', text: '{customer}' } as Layout, 2],
    ['labels', { layout: 'labels', text: '{customer}', sheet } as Layout, 21],
    ['a list', { layout: 'list', columns: [], group_by: null, totals: [] } as Layout, 40],
  ])('%s draws the first %i records of 100', (_, layout, drawn) => {
    const cut = cardRun(run([100], layout));
    expect(cut.groups[0]!.rows).toHaveLength(drawn);
    expect(cut.groups[0]!.count).toBe(100);
  });
});

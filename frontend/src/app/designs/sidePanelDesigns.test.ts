import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { fakeHost, type Answers } from '../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import AppSidebar from '../../frame/AppSidebar.svelte';
import type { SavedReport, TableDef } from '../../wire/protocol';
import { macrosList } from './macrosList.svelte';
import { gridsList } from './gridsList.svelte';
import { designLists, groupReports, mayDesignGrids } from './designLists.svelte';
import { isCurrent, showAllRecords, showSavedFind } from '../window/panelDesigns';
import { pageHost, type GridPlace } from '../../engine/host';
import { navigation } from '../window/navigation.svelte';
import { schema } from '../schema.svelte';
import { closing } from '../window/closing.svelte';
import { chooseLanguage } from '../../i18n';
import { find, form, grid, macro, query, report as reportOf, savedFind, tableDef, tableSummary } from '../../testing/records';

const times = { created_at: '2026-12-01 09:00:00', updated_at: '2026-12-01 09:00:00' };
const report = (name: string, folder: string | null, table = 'orders'): SavedReport => ({
  report: reportOf({ name, table }),
  folder,
  ...times,
});

const orders: TableDef = tableDef({ ident: 'orders', display_name: 'Orders', fields: [] });

/** Answers the commands given; every other command fails as an engine that does not have it yet. */
function engine(answers: Answers) {
  return fakeHost(answers).sent;
}

const fullLists: Answers = {
  describe_table: () => ({ response: 'table', data: orders }),
  list_finds: () => ({ response: 'finds', data: [savedFind({ name: 'Unpaid', created_at: times.created_at })] }),
  list_forms: () => ({ response: 'forms', data: [{ form: form({ name: 'Order card', items: [] }), ...times }] }),
  list_grids: () => ({ response: 'grids', data: [{ grid: grid({ name: 'Narrow', columns: [] }), ...times }] }),
  list_macros: () => ({ response: 'macros', data: [{ macro: macro({ name: 'Mark paid', steps: [], key: null }), ...times }] }),
  list_reports: () => ({ response: 'reports', data: [report('Weekly', 'Sales'), report('Totals', null)] }),
  list_queries: () => ({
    response: 'queries',
    data: [{ name: 'By month', query: query({ table: 'orders' }), ...times }],
  }),
};

const idleGrid = pageHost().areas.grid;
const idleDesigns = pageHost().areas.designs;

beforeEach(() => {
  localStorage.clear();
  chooseLanguage('en');
  navigation.reset();
  schema.reset();
  schema.tables = [tableSummary({ ident: 'orders', display_name: 'Orders' })];
  schema.loaded = true;
  designLists.clear();
  macrosList.forget();
  gridsList.forget();
});

afterEach(() => {
  pageHost().areas.grid = idleGrid;
  pageHost().areas.designs = idleDesigns;
  pageHost().areas.gridDesigner = null;
  vi.restoreAllMocks();
});

describe('the design lists store', () => {
  it('reads an engine that cannot list designs yet as empty lists', async () => {
    engine({ describe_table: () => ({ response: 'table', data: orders }) });
    await designLists.load('orders', (t) => schema.describe(t), '1');
    expect([designLists.finds, designLists.forms, designLists.grids, designLists.macros]).toEqual([[], [], [], []]);
    expect([designLists.reports, designLists.queries]).toEqual([[], []]);
    expect(designLists.mayDesignGrids).toBe(true);
  });

  it('asks only for the reports and queries without a table in context', async () => {
    const sent = engine(fullLists);
    await designLists.load(null, (t) => schema.describe(t), '1');
    expect(sent.map((c) => c.command).sort()).toEqual(['list_queries', 'list_reports']);
    expect(designLists.reports.map((r) => r.report.name)).toEqual(['Weekly', 'Totals']);
    expect(designLists.finds).toEqual([]);
  });

  it('keeps the lists of the later table when an earlier answer arrives last', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    engine({
      list_finds: async (args) => {
        const table = args.table;
        if (table === 'slow') await held;
        return { response: 'finds', data: [savedFind({ name: `Find of ${table}`, created_at: '' })] };
      },
    });
    const describe = async () => orders;
    const first = designLists.load('slow', describe, '1');
    await designLists.load('quick', describe, '1');
    release();
    await first;
    expect(designLists.table).toBe('quick');
    expect(designLists.finds.map((f) => f.name)).toEqual(['Find of quick']);
  });

  it('reads each list once per change of what it lists', async () => {
    const sent = engine(fullLists);
    const asked = () =>
      sent
        .splice(0)
        .map((c) => `${c.command}${c.args && 'table' in c.args ? ` ${c.args.table}` : ''}`)
        .sort();
    const describe = async () => orders;
    // Two screens asking at once for the same round share the reads.
    await Promise.all([designLists.load('orders', describe, '1'), designLists.load('orders', describe, '1')]);
    expect(asked()).toEqual(['list_finds orders', 'list_forms orders', 'list_grids orders', 'list_macros orders', 'list_queries', 'list_reports']);
    // Another table in context: only its designs; the database's reports and queries have not changed.
    await designLists.load('items', describe, '1');
    expect(asked()).toEqual(['list_finds items', 'list_forms items', 'list_grids items', 'list_macros items']);
    expect(designLists.reports.map((r) => r.report.name)).toEqual(['Weekly', 'Totals']);
    // A schema reload is a new round: everything once more.
    await designLists.load('items', describe, '2');
    expect(asked()).toHaveLength(6);
  });

  it.each([
    [undefined, true],
    [null, true],
    [{ create: false, update: false, delete: false }, false],
    [{ create: false, update: true, delete: false }, true],
    [{ create: false, update: false, delete: true }, true],
  ])('rights %j let the person design grids: %s', (rights, may) => {
    expect(mayDesignGrids({ rights })).toBe(may);
  });

  it('lets nobody design grids of a table whose definition could not be read', () => {
    expect(mayDesignGrids(null)).toBe(false);
  });

  it('groups reports: without a folder first in the engine order, then folders by name', () => {
    const groups = groupReports(
      [report('B', 'Sales'), report('A', null), report('C', 'année'), report('D', '  '), report('E', 'Sales')],
      new Intl.Collator('fr'),
    );
    expect(groups.map((g) => [g.folder, g.reports.map((r) => r.report.name)])).toEqual([
      [null, ['A', 'D']],
      ['année', ['C']],
      ['Sales', ['B', 'E']],
    ]);
    expect(groupReports([report('X', 'Old')], new Intl.Collator('en'))).toEqual([{ folder: 'Old', reports: [report('X', 'Old')] }]);
  });
});

describe('showing records from the side panel', () => {
  function fakeGrid(table: string | null, place: Partial<GridPlace> = {}) {
    const restore = vi.fn(async () => {});
    const leaveThen = vi.fn((going: () => void, _stayed: () => void) => going());
    pageHost().areas.grid = {
      ...idleGrid,
      table: () => table,
      place: () =>
        table ? { table, find: null, findName: null, findSaid: null, relatedTo: null, sort: [], id: null, offset: 0, busy: false, ...place } : null,
      restore,
      leaveThen,
    };
    return { restore, leaveThen };
  }

  it('shows a saved find in the grid already in use on the table', () => {
    const grid = fakeGrid('orders');
    navigation.openTable('orders', null, 'Narrow');
    const unpaid = find({ requests: [{ criteria: [{ field: 'paid', test: 'empty' }], omit: false }] });
    showSavedFind('orders', { name: 'Unpaid', find: unpaid, created_at: '' });
    expect(grid.leaveThen).not.toHaveBeenCalled();
    expect(grid.restore).toHaveBeenCalledWith(expect.objectContaining({ table: 'orders', find: unpaid, findName: 'Unpaid', offset: 0 }));
    expect(navigation.view).toEqual({ screen: 'table', table: 'orders', grid: 'Narrow' });
  });

  it('leaves the records of another table before showing a find, without its form', () => {
    const grid = fakeGrid('customers');
    navigation.openTable('customers', 'Card');
    showSavedFind('orders', savedFind({ name: 'Unpaid', created_at: '' }));
    expect(grid.leaveThen).toHaveBeenCalledOnce();
    expect(navigation.view).toEqual({ screen: 'table', table: 'orders', form: null });
  });

  it('stays put when the person stays with unsaved edits', () => {
    const grid = fakeGrid('customers');
    grid.leaveThen.mockImplementation((_going, stayed) => stayed());
    navigation.openTable('customers');
    showAllRecords('orders');
    expect(navigation.view).toEqual({ screen: 'table', table: 'customers', form: null });
  });

  it('shows all records of the shown table keeping its sort, form and screen', () => {
    const grid = fakeGrid('orders', { find: { requests: [] }, findName: 'Unpaid', sort: [{ field: 'date', descending: false }] });
    navigation.show({ screen: 'preview', table: 'orders', form: 'Card' });
    showAllRecords('orders');
    expect(grid.restore).toHaveBeenCalledWith(expect.objectContaining({ find: null, findName: null, sort: [{ field: 'date', descending: false }] }));
    expect(navigation.view).toEqual({ screen: 'preview', table: 'orders', form: 'Card' });
  });

  it('moves from the summarise worksheet to the records when all records are asked for', () => {
    fakeGrid('orders');
    navigation.show({ screen: 'query', table: 'orders' });
    showAllRecords('orders');
    expect(navigation.view).toEqual({ screen: 'table', table: 'orders', form: null });
  });

  it.each([
    [{ screen: 'table', table: 'orders' }, null, true, false],
    [{ screen: 'query', table: 'orders' }, null, true, false],
    [{ screen: 'table', table: 'orders' }, 'Unpaid', false, true],
    [{ screen: 'preview', table: 'orders' }, 'Unpaid', false, true],
    [{ screen: 'find', table: 'orders' }, null, false, false],
    [{ screen: 'table', table: 'customers' }, null, false, false],
  ])('in %j with find %j: all records current %s, the saved find current %s', (view, findName, all, find) => {
    fakeGrid(view.table, findName ? { find: { requests: [] }, findName } : {});
    expect(isCurrent.allRecords(view, 'orders')).toBe(all);
    expect(isCurrent.find(view, 'orders', 'Unpaid')).toBe(find);
  });
});

describe('the side panel with designs', () => {
  it('lists the designs of the table in context, reports by folder and queries', async () => {
    engine(fullLists);
    navigation.openTable('orders');
    render(AppSidebar);
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    expect(await within(panel).findByRole('button', { name: 'Unpaid' })).toBeInTheDocument();
    expect(within(panel).getByRole('button', { name: 'Order card' })).toBeInTheDocument();
    const grid = within(panel).getByRole('button', { name: 'Narrow (grid)' });
    expect(grid).toHaveAttribute('title', 'Narrow: a grid of your own');
    expect(within(panel).getByRole('button', { name: 'Mark paid' })).toBeInTheDocument();
    expect(within(panel).getByText('Queries')).toBeInTheDocument();
    const names = within(panel)
      .getAllByRole('button')
      .map((b) => b.textContent?.trim());
    expect(names.slice(names.indexOf('Totals'), names.indexOf('Design a report…') + 1)).toEqual(['Totals', 'Weekly', 'Design a report…']);
    expect(within(panel).getByText('Sales')).toBeInTheDocument();

    await fireEvent.click(grid);
    expect(navigation.view).toEqual({ screen: 'table', table: 'orders', grid: 'Narrow' });
    expect(grid).toHaveAttribute('aria-current', 'page');
    await fireEvent.click(within(panel).getByRole('button', { name: 'By month' }));
    expect(navigation.view).toEqual({ screen: 'query', table: 'orders', query: 'By month' });
    await fireEvent.click(within(panel).getByRole('button', { name: 'Mark paid' }));
    expect(navigation.view).toEqual({ screen: 'macros', table: 'orders', macro: 'Mark paid' });
  });

  it('reads the lists again after the schema is read again, as after a design was saved', async () => {
    let finds = ['Unpaid'];
    engine({
      ...fullLists,
      list_tables: () => ({ response: 'tables', data: [tableSummary({ ident: 'orders', display_name: 'Orders' })] }),
      list_finds: () => ({ response: 'finds', data: finds.map((name) => savedFind({ name, created_at: '' })) }),
    });
    navigation.openTable('orders');
    render(AppSidebar);
    expect(await screen.findByRole('button', { name: 'Unpaid' })).toBeInTheDocument();
    finds = ['Unpaid', 'Overdue'];
    await schema.reintrospect();
    expect(await screen.findByRole('button', { name: 'Overdue' })).toBeInTheDocument();
  });

  it('stays whole and quiet when the engine lists no designs yet', async () => {
    const sent = engine({});
    navigation.openTable('orders');
    render(AppSidebar);
    await waitFor(() => expect(sent.some((c) => c.command === 'list_queries')).toBe(true));
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    for (const name of ['All records', 'Find records…', 'Design a form…', 'Create a macro…', 'Design a report…']) {
      expect(within(panel).getByRole('button', { name })).toBeInTheDocument();
    }
    expect(within(panel).queryByText('Queries')).toBeNull();
    expect(within(panel).queryByRole('alert')).toBeNull();
    expect(within(panel).queryByRole('button', { name: 'New grid…' })).toBeNull();
  });

  it('opens a saved report in the reports store once unsaved designs are settled', async () => {
    engine(fullLists);
    const openReport = vi.fn();
    pageHost().areas.designs = { ...idleDesigns, openReport };
    render(AppSidebar);
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    await fireEvent.click(await within(panel).findByRole('button', { name: 'Weekly' }));
    expect(openReport).toHaveBeenCalledWith('Weekly');
    expect(navigation.view).toEqual({ screen: 'reports', table: 'orders' });
  });

  it('asks about another unsaved report before opening one, but not about the report already open', async () => {
    engine(fullLists);
    const openReport = vi.fn();
    let open = 'Totals';
    pageHost().areas.designs = {
      ...idleDesigns,
      openReport: (name: string) => (openReport(name), (open = name)),
      openReportName: () => open,
      unsaved: () => [{ kind: 'report', name: open }],
    };
    render(AppSidebar);
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    await fireEvent.click(await within(panel).findByRole('button', { name: 'Totals' }));
    expect(openReport).toHaveBeenCalledWith('Totals');
    expect(closing.asking).toBeNull();
    await fireEvent.click(within(panel).getByRole('button', { name: 'Weekly' }));
    expect(closing.asking?.kinds).toEqual(['report']);
    expect(openReport).toHaveBeenCalledTimes(1);
    closing.discardAndGo();
    expect(openReport).toHaveBeenLastCalledWith('Weekly');
  });

  it('asks about an unsaved form before leaving the form designer for a table, a find or a report', async () => {
    engine(fullLists);
    const openReport = vi.fn();
    let unsaved = [{ kind: 'form' as const, name: 'Order card' }];
    pageHost().areas.designs = { ...idleDesigns, openReport, unsaved: () => unsaved, discard: () => (unsaved = []) };
    navigation.show({ screen: 'forms', table: 'orders' });
    render(AppSidebar);
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    for (const name of ['Orders', 'Unpaid', 'Weekly']) {
      await fireEvent.click(await within(panel).findByRole('button', { name }));
      expect(closing.asking?.kinds, name).toEqual(['form']);
      closing.stay();
      expect(navigation.view, name).toEqual({ screen: 'forms', table: 'orders' });
    }
    await fireEvent.click(within(panel).getByRole('button', { name: 'Weekly' }));
    closing.discardAndGo();
    expect(openReport).toHaveBeenCalledWith('Weekly');
    expect(navigation.view).toEqual({ screen: 'reports', table: 'orders' });
  });

  it('offers a new grid when the grid designer is there and the person may change records', async () => {
    engine(fullLists);
    const openNew = vi.fn();
    pageHost().areas.gridDesigner = { openNew };
    navigation.openTable('orders');
    render(AppSidebar);
    await fireEvent.click(await screen.findByRole('button', { name: 'New grid…' }));
    expect(openNew).toHaveBeenCalledWith('orders');
  });

  it('offers no new grid to a person who may only read the table', async () => {
    engine({ ...fullLists, describe_table: () => ({ response: 'table', data: { ...orders, rights: { create: false, update: false, delete: false } } }) });
    pageHost().areas.gridDesigner = { openNew: vi.fn() };
    navigation.openTable('orders');
    render(AppSidebar);
    expect(await screen.findByRole('button', { name: 'Unpaid' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'New grid…' })).toBeNull();
  });
});

describe('a message table in the side panel', () => {
  const idleMessages = pageHost().areas.messages;
  afterEach(() => (pageHost().areas.messages = idleMessages));

  it('opens on its own screen and is current there; another table opens in Browse; the listing is read once', async () => {
    engine(fullLists);
    let asked = 0;
    pageHost().areas.messages = { ...idleMessages, keepsMessages: (table) => table === 'mail', ensure: () => void asked++ };
    schema.tables = [tableSummary({ ident: 'orders', display_name: 'Orders' }), tableSummary({ ident: 'mail', display_name: 'Orders mail' })];
    render(AppSidebar);
    const panel = screen.getByRole('navigation', { name: 'Side panel' });
    const mail = within(panel).getByRole('button', { name: 'Orders mail' });
    await fireEvent.click(mail);
    expect(navigation.view).toEqual({ screen: 'messages', table: 'mail' });
    expect(mail).toHaveAttribute('aria-current', 'page');
    await fireEvent.click(within(panel).getByRole('button', { name: 'Orders' }));
    expect(navigation.view).toMatchObject({ screen: 'table', table: 'orders' });
    expect(asked).toBe(1);
  });
});

import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, giveServices } from '../../testing/fakeHost';
import { chooseLanguage } from '../../i18n';
import { navigation } from '../../app/window/navigation.svelte';
import { news } from '../../app/news.svelte';
import { schema } from '../../app/schema.svelte';
import { reports } from './reports.svelte';
import ReportsScreen from './ReportsScreen.svelte';
import { ran, tableDef } from '../../testing/records';

const sales = tableDef({
  ident: 'sales',
  display_name: 'Sales',
  fields: [
    { ident: 'region', display_name: 'Region', field_type: { kind: 'text' } },
    { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
  ],
  unique_together: [],
  rights: { create: true, update: true, delete: true },
});
let refuse = false;
let refusalKey = 'engine.design.reportFieldGone';

beforeEach(() => {
  chooseLanguage('en');
  schema.reset();
  reports.reset();
  refuse = false;
  refusalKey = 'engine.design.reportFieldGone';
  schema.tables = [{ ident: 'sales', display_name: 'Sales' } as never];
  fakeHost({
    describe_table: () => ({ response: 'table', data: tableDef(sales) }),
    list_reports: () => ({ response: 'reports', data: [] }),
    list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
    list_finds: () => ({ response: 'finds', data: [] }),
    run_report: (args) => {
      if (refuse) throw { error: 'invalid', data: { message: 'gone', said: { key: refusalKey, params: { field: 'gone', table: 'Sales' } } } };
      const report = args.report;
      return {
        response: 'ran',
        data: ran({
          report,
          columns: ['region', 'amount'],
          column_fields: sales.fields,
          groups: [
            {
              key: { type: 'null' },
              rows: [
                [
                  { type: 'text', value: 'North' },
                  { type: 'decimal', value: '70.00' },
                ],
              ],
              count: 1,
              totals: [],
              ids: [1],
            },
          ],
          total_rows: 1,
          listed_rows: 1,
        }),
      };
    },
  });
  navigation.show({ screen: 'reports', table: 'sales' });
});

describe('the reports screen', () => {
  it('starts a list that runs at once, then shows a refusal as it comes and keeps the design as typed', async () => {
    const { container } = render(ReportsScreen);
    const name = await screen.findByLabelText('Name');
    await vi.waitFor(() => expect(reports.table).not.toBeNull());
    await fireEvent.input(name, { target: { value: 'By region' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Start' }));
    await vi.waitFor(() => expect(container.querySelector('[data-list]')).not.toBeNull());
    expect(container.textContent).toContain('North');
    refuse = true;
    await fireEvent.input(container.querySelector('[data-report-heading]')!, { target: { value: 'Sales by region' } });
    await vi.waitFor(() => expect(container.querySelector('[data-report-failure]')).not.toBeNull(), { timeout: 2000 });
    expect(container.querySelector('[data-report-failure]')?.textContent).toContain('gone');
    expect(reports.report?.title).toBe('Sales by region');
    expect(reports.dirty).toBe(true);
    expect(container.querySelector('[data-report-pages]')).toBeNull();
    expect(screen.getByRole('button', { name: 'Print…' })).toBeDisabled();
  });

  it.each([
    { key: 'design.reportFieldHidden', held: true },
    { key: 'engine.design.reportFieldGone', held: false },
  ])('tells a report held from the role by its refusal alone, with none of its hidden fields ($key)', async ({ key, held }) => {
    const { container } = render(ReportsScreen);
    await vi.waitFor(() => expect(reports.table).not.toBeNull());
    refuse = true;
    refusalKey = key;
    reports.create('Limits', 'list');
    const open = reports.report!;
    if (open.layout.layout !== 'list') throw new Error('a list was made');
    const column = { ...open.layout.columns[0]!, field: 'credit_limit' };
    reports.report = { ...open, layout: { ...open.layout, columns: [...open.layout.columns, column] } };
    await vi.waitFor(() => expect(container.querySelector('[data-report-failure]')).not.toBeNull(), { timeout: 2000 });
    expect(container.textContent?.includes('credit_limit')).toBe(!held);
    expect(container.querySelector('[data-fields-gone]') !== null).toBe(!held);
    expect(container.querySelector('[data-report-settings]') !== null).toBe(!held);
  });

  it.each([
    { unsaved: false, what: 'closes a saved report of another table when the screen turns to a table of its own' },
    { unsaved: true, what: 'keeps an unsaved report of another table with its own table' },
  ])('$what', async ({ unsaved }) => {
    const big = tableDef({ ...sales, ident: 'big', display_name: 'Big', fields: [{ ident: 'size', display_name: 'Size', field_type: { kind: 'text' } }] });
    fakeHost({
      describe_table: (args) => ({ response: 'table', data: tableDef(args.table === 'big' ? big : sales) }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
      run_report: (args) => ({
        response: 'ran',
        data: ran({ report: args.report, columns: [], column_fields: [], groups: [], total_rows: 0, listed_rows: 0 }),
      }),
    });
    const { container } = render(ReportsScreen);
    await vi.waitFor(() => expect(reports.table?.ident).toBe('sales'));
    reports.create('By region', 'list');
    if (!unsaved) reports.dirty = false;
    navigation.show({ screen: 'reports', table: 'big' });
    await vi.waitFor(() => expect(unsaved ? reports.report?.table : reports.table?.ident).toBe(unsaved ? 'sales' : 'big'));
    await new Promise((resolve) => setTimeout(resolve, 50));
    if (unsaved) expect(reports.table?.ident).toBe('sales');
    else expect(reports.report).toBeNull();
    expect(container.textContent).not.toContain('names fields that are not in');
  });

  it('prints a landscape report through the window with its own paper and margin', async () => {
    const printSetup = vi.fn(async () => undefined);
    giveServices({ display: { zoom: async () => undefined, desktopTextScale: async () => null, printSetup } });
    const print = vi.fn();
    vi.stubGlobal('print', print);
    try {
      const { container } = render(ReportsScreen);
      await vi.waitFor(() => expect(reports.table).not.toBeNull());
      reports.create('Wide', 'list');
      reports.change((r) => ({ ...r, page: { paper: 'legal', orientation: 'landscape', margin_mm: 20 } }));
      await vi.waitFor(() => expect(container.querySelector('[data-list]')).not.toBeNull(), { timeout: 2000 });
      await vi.waitFor(() => expect(reports.ran?.report.page.paper).toBe('legal'), { timeout: 2000 });
      await fireEvent.click(screen.getByRole('button', { name: 'Print…' }));
      await vi.waitFor(() => expect(print).toHaveBeenCalledTimes(1));
      expect(printSetup).toHaveBeenCalledWith({ paper: 'legal', orientation: 'landscape', margin: 20 });
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the reports screen by keyboard', () => {
  it('goes from the new report’s name into its settings and keeps the focus on the columns as they move and go', async () => {
    const { container } = render(ReportsScreen);
    const name = await screen.findByLabelText('Name');
    await vi.waitFor(() => expect(reports.table).not.toBeNull());
    await fireEvent.input(name, { target: { value: 'By region' } });
    await fireEvent.keyDown(name, { key: 'Enter' });
    await vi.waitFor(() => expect(container.querySelector('[data-report-name]')).toHaveFocus());

    const inRow = (row: number, what: string) => container.querySelectorAll('[data-column]')[row]!.querySelector<HTMLButtonElement>(what)!;
    // Later on the first of two columns: it is last now, so its Earlier arrow takes the focus.
    await fireEvent.click(inRow(0, '[data-move-down]'));
    await vi.waitFor(() => expect(inRow(1, '[data-move-up]')).toHaveFocus());
    expect(reports.report?.layout.layout === 'list' && reports.report.layout.columns.map((c) => c.field)).toEqual(['amount', 'region']);

    await fireEvent.click(inRow(0, '[data-remove-column]'));
    await vi.waitFor(() => expect(inRow(0, '[data-remove-column]')).toHaveFocus());
    await fireEvent.click(inRow(0, '[data-remove-column]'));
    await vi.waitFor(() => expect(container.querySelector('[data-add-column]')).toHaveFocus());
  });
});

// The owner narrows the clerk's records while a report is on the clerk's screen: the page hears it as a change of
// what the role shows, and nothing of the run from before stays on screen, printable or savable.
describe('the reports screen when what the role shows changes', () => {
  const regionRows = (names: string[]) => [
    { key: { type: 'null' }, rows: names.map((n) => [{ type: 'text', value: n }]), count: names.length, totals: [], ids: names.map((_, i) => i + 1) },
  ];
  let names: string[];
  let held: (() => void) | null;
  let hold: boolean;

  beforeEach(() => {
    names = ['North', 'South'];
    held = null;
    hold = false;
  });

  async function shownReport() {
    const engine = fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef(sales) }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
      run_report: async (args) => {
        if (hold) await new Promise<void>((resolve) => (held = resolve));
        const groups = regionRows(names);
        return {
          response: 'ran',
          data: ran({
            report: args.report,
            columns: ['region'],
            column_fields: sales.fields,
            groups: groups as never,
            total_rows: names.length,
            listed_rows: names.length,
          }),
        };
      },
    });
    const { container } = render(ReportsScreen);
    await vi.waitFor(() => expect(reports.table).not.toBeNull());
    reports.create('By region', 'list');
    await vi.waitFor(() => expect(container.querySelector('[data-list]')?.textContent).toContain('South'));
    return { engine, container };
  }

  it('holds the pages back at once, with Print and Save as web page off, and shows the run again', async () => {
    const { engine, container } = await shownReport();
    const described = engine.named('describe_table').length;
    names = ['North'];
    hold = true;
    news.sightChanges++;
    await vi.waitFor(() => expect(container.querySelector('[data-report-pages]')).toBeNull());
    expect(screen.getByRole('button', { name: 'Print…' })).toBeDisabled();
    expect(container.querySelector('[data-save-web-page]')).toBeDisabled();
    await vi.waitFor(() => expect(held).not.toBeNull());
    // The table is read again as the role shows it now, before the run.
    expect(engine.named('describe_table').length).toBeGreaterThan(described);
    held!();
    await vi.waitFor(() => expect(container.querySelector('[data-list]')?.textContent).toContain('North'));
    expect(container.querySelector('[data-list]')?.textContent).not.toContain('South');
    expect(screen.getByRole('button', { name: 'Print…' })).toBeEnabled();
  });

  it('leaves the pages as they are, and runs nothing again, while no change is heard', async () => {
    const { engine, container } = await shownReport();
    const runs = engine.named('run_report').length;
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(engine.named('run_report')).toHaveLength(runs);
    expect(container.querySelector('[data-list]')?.textContent).toContain('South');
    expect(screen.getByRole('button', { name: 'Print…' })).toBeEnabled();
  });
});

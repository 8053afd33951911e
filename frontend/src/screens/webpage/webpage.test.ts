import { afterEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { exportWebPage, fillFieldBraces, suggestedWebPageName, webPageOfRun, type ReportRun } from './exportWebPage';
import { asWebPageRefusal, webPageRefusalText, WebPageRefusalError } from './saveRefusals';
import type { WebPagesAdapter } from '../../engine/host';
import { t, translateIn, type Translate } from '../../i18n';
import type { FieldDef } from '../../wire/protocol';
import { fieldDef } from '../../testing/records';

const fields: FieldDef[] = [
  fieldDef({ ident: 'city', display_name: 'City', field_type: { kind: 'text', max_len: null } }),
  fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null } }),
  fieldDef({ ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2, currency: null } }),
];

// A run as the engine answers `run_report`: column idents, rows of values, figures without labels.
const run = (over: Partial<ReportRun> = {}): ReportRun => ({
  report: {
    name: 'Sales',
    title: 'Sales/2024:Q1',
    layout: { layout: 'list', columns: [{ field: 'name' }, { field: 'amount' }], group_by: 'city', totals: [{ field: 'name', summary: 'count', label: null }] },
  },
  columns: ['name', 'amount'],
  groups: [
    {
      key: { type: 'null' },
      rows: [
        [
          { type: 'text', value: 'Ann' },
          { type: 'decimal', value: '1234.5' },
        ],
      ],
      ids: [7],
    },
    {
      key: { type: 'text', value: 'Oslo' },
      rows: [
        [
          { type: 'text', value: 'https://example.org' },
          { type: 'decimal', value: '2' },
        ],
      ],
      ids: [9],
    },
  ],
  totals: [{ field: 'name', summary: 'count', value: { type: 'integer', value: 1200 } }],
  total_rows: 1200,
  listed_rows: 500,
  ...over,
});

afterEach(() => resetHost());

describe('web pages of report runs', () => {
  it.each([
    [{ name: 'x', title: 'Sales/2024:Q1' }, 'Sales 2024 Q1.html'],
    [{ name: 'x', title: '?*:' }, 'report.html'],
    [{ name: 'Plain', title: null }, 'Plain.html'],
  ])('suggests a file name for %o', (report, name) => expect(suggestedWebPageName(report)).toBe(name));

  it('builds a list: group headings, a total in the first column and the truncation note', () => {
    const de: Translate = (k, p) => translateIn('de', k, p);
    const page = webPageOfRun(run(), fields, { translate: de, locale: 'de', lang: 'de', date: '9. März 2026' });
    const table = page.parts[0]!;
    expect(table.part).toBe('table');
    if (table.part !== 'table') return;
    expect(table.head.map((c) => c.text)).toEqual(['Name', 'Amount']);
    expect(table.numeric).toEqual([false, true]);
    expect(table.rows.map((r) => [r.kind, r.cells.map((c) => c.text)])).toEqual([
      ['group', ['City: nicht ausgefüllt']],
      ['record', ['Ann', '1.234,50']],
      ['group', ['City: Oslo']],
      ['record', ['https://example.org', '2,00']],
      ['total', ['Anzahl von Name: 1.200', '']],
    ]);
    expect(table.rows[3]!.cells[0]!.link).toBe('https://example.org');
    expect(page.parts[1]).toEqual({ part: 'paragraph', text: 'Aufgeführt sind die ersten 500 von 1.200 Datensätzen. Die Summen unten umfassen alle 1.200.' });
    expect(page.title).toBe('Sales/2024:Q1');
    expect(page.fields).toEqual(['Name', 'Amount']);
  });

  it('heads a list column with its own heading or the related field, and labels totals from the layout', () => {
    const page = webPageOfRun(
      run({
        report: {
          name: 'Sales',
          layout: {
            layout: 'list',
            columns: [
              { field: 'name', heading: 'Customer' },
              { field: 'amount', via: 'Invoices' },
            ],
            totals: [{ field: 'amount', summary: 'sum', label: 'All sales' }],
          },
        },
        groups: [
          {
            key: { type: 'null' },
            rows: [
              [
                { type: 'text', value: 'Ann' },
                { type: 'decimal', value: '5' },
              ],
            ],
          },
        ],
        totals: [{ field: 'amount', summary: 'sum', value: { type: 'decimal', value: '5' } }],
        listed_rows: 1,
        total_rows: 1,
      }),
      fields,
      { translate: t, locale: 'en', lang: 'en', date: '' },
    );
    const table = page.parts[0]!;
    if (table.part !== 'table') throw new Error('a list gives a table');
    expect(table.head.map((c) => c.text)).toEqual(['Customer', t('reports.viaHeading', { via: 'Invoices', field: 'Amount' })]);
    expect(table.rows.at(-1)!.cells.map((c) => c.text)).toEqual(['All sales', '5.00']);
    expect(page.parts).toHaveLength(1);
  });

  it('writes one certificate per record, its items top to bottom then left to right', () => {
    const items = [
      { item: 'field', field: 'name', label: null, at: { x: 10, y: 20 } },
      { item: 'text', text: 'Awarded in {city}', style: 'normal', at: { x: 0, y: 20 } },
      { item: 'text', text: 'Certificate', style: 'title', at: { x: 0, y: 0 } },
      { item: 'field', field: 'amount', via: 'Invoices', label: 'Last invoice', at: { x: 0, y: 40 } },
      { item: 'box', at: { x: 0, y: 1 } },
    ];
    const certificate = run({
      report: { name: 'Awards', layout: { layout: 'certificate', form: { items } } },
      columns: ['name', 'city'],
      groups: [
        {
          key: { type: 'null' },
          rows: [
            [
              { type: 'text', value: 'Ann' },
              { type: 'text', value: 'Oslo' },
            ],
          ],
          ids: [7],
        },
      ],
      listed_rows: 1,
      total_rows: 1,
    });
    const words = { translate: t, locale: 'en', lang: 'en', date: '' };
    const without = webPageOfRun(certificate, fields, words);
    expect(without.parts).toEqual([
      {
        part: 'block',
        kind: 'certificate',
        parts: [
          { part: 'heading', text: 'Certificate' },
          { part: 'paragraph', text: 'Awarded in Oslo' },
          { part: 'field', name: 'Name', value: { text: 'Ann', link: null, span: 1 } },
        ],
      },
    ]);
    const related = vi.fn(() => ({ value: { type: 'decimal' as const, value: '12.5' }, field: fields[2]! }));
    const withReader = webPageOfRun(certificate, fields, words, { related });
    expect(related).toHaveBeenCalledWith({ field: 'amount', via: 'Invoices' }, 7);
    const block = withReader.parts[0]!;
    if (block.part !== 'block') throw new Error('a certificate gives blocks');
    expect(block.parts.at(-1)).toEqual({ part: 'field', name: 'Last invoice', value: { text: '12.50', link: null, span: 1 } });
  });

  it('tabulates a chart from its labels and figures, with the label field as the first heading', () => {
    const chart = run({
      report: { name: 'By city', layout: { layout: 'chart', label: 'city', cell: { field: 'amount', summary: 'sum', label: null } } },
      columns: [],
      groups: [],
      chart: {
        labels: [{ type: 'text', value: 'Oslo' }, { type: 'null' }],
        figures: [
          { type: 'decimal', value: '3' },
          { type: 'decimal', value: '1' },
        ],
        total: { type: 'decimal', value: '4' },
      },
      listed_rows: 0,
      total_rows: 0,
    });
    const table = webPageOfRun(chart, fields, { translate: t, locale: 'en', lang: 'en', date: '' }).parts[0]!;
    if (table.part !== 'table') throw new Error('a chart gives a table');
    expect(table.head.map((c) => c.text)).toEqual(['City', t('reports.summaryOf.sum', { field: 'Amount' })]);
    expect(table.rows.map((r) => r.cells.map((c) => c.text))).toEqual([
      ['Oslo', '3.00'],
      [t('reports.noValue', { field: 'City' }), '1.00'],
      [t('reports.rowTotal'), '4.00'],
    ]);
  });

  it('fills only the braces that name a field', () => {
    const values: Record<string, string> = { city: 'Oslo', name: 'Ann' };
    const text = fillFieldBraces(
      '{name} {city} { name } {nope}',
      fields,
      (i) => ({ type: 'text', value: values[i] ?? '' }),
      (v) => (v?.type === 'text' ? v.value : ''),
    );
    expect(text).toBe('Ann Oslo { name } {nope}');
  });

  it('writes refusal texts, with empty braces for a problem without a name', () => {
    const refusal = { refused: 'template' as const, message: 'x', path: '/t.html', template: { line: 3, problem: 'field_outside' as const, name: null } };
    expect(webPageRefusalText(refusal, t)).toBe(
      'Line 3 of the template names the field {{}} outside a block of records. A field has a value only between <!--each record--> and <!--end each-->.',
    );
    expect(webPageRefusalText({ ...refusal, refused: 'not_html', template: null }, t)).toBe('/t.html is not a web page: its name has to end in .html or .htm.');
    expect(asWebPageRefusal({ refused: 'x', message: 'y' })).not.toBeNull();
    expect(asWebPageRefusal(new Error('no'))).toBeNull();
  });
});

describe('saving a web page', () => {
  function service(refusals: string[]) {
    const adapter: WebPagesAdapter = {
      choose: vi.fn(async (suggested: string) => `/picked/${suggested.split('/').at(-1)}`),
      chooseTemplate: vi.fn(async () => '/picked/template.html'),
      save: vi.fn(async (_page, _template, path) => {
        const refused = refusals.shift();
        if (refused) throw { refused, message: refused, path, template: null };
        return { path, bytes: 10 };
      }),
      savedTo: async () => null,
    };
    giveServices({ webPages: adapter });
    return adapter;
  }

  it('asks for the path again when this computer never picked it, then saves there', async () => {
    const s = service(['not_chosen']);
    const saved = await exportWebPage(run(), fields, { to: '/old/Sales.html' });
    expect(s.choose).toHaveBeenCalledWith('/old/Sales.html', 'Sales');
    expect(saved).toEqual({ path: '/picked/Sales.html', template: null });
  });

  it('asks for a template picked elsewhere, and serves this export only with the pick', async () => {
    const s = service(['template_not_chosen']);
    const saved = await exportWebPage(run(), fields, { to: '/a.html', template: ' /shared/t.html ' });
    expect(s.chooseTemplate).toHaveBeenCalledWith('Sales', '/shared/t.html');
    expect(saved).toEqual({ path: '/a.html', template: '/picked/template.html' });
  });

  it('gives up after three refusals that ask, and throws the others', async () => {
    service(['not_chosen', 'not_chosen', 'not_chosen']);
    expect(await exportWebPage(run(), fields, {})).toBeNull();
    service(['write_failed']);
    await expect(exportWebPage(run(), fields, { to: '/a.html' })).rejects.toBeInstanceOf(WebPageRefusalError);
  });

  it('ends quietly when the save dialog is cancelled', async () => {
    const s = service([]);
    (s.choose as ReturnType<typeof vi.fn>).mockResolvedValue(null);
    expect(await exportWebPage(run(), fields, {})).toBeNull();
    expect(s.choose).toHaveBeenCalledWith('Sales 2024 Q1.html', 'Sales');
    expect(s.save).not.toHaveBeenCalled();
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { exportWebPage, fillFieldBraces, suggestedWebPageName, webPageOfRun, type ReportRun } from './exportWebPage';
import { asWebPageRefusal, webPageRefusalText, WebPageRefusalError } from './refusals';
import { clearAdapters, install, type WebPagesAdapter } from '../../app/adapters';
import { t, translateIn, type Translate } from '../../i18n';
import type { FieldDef } from '../../engine/protocol';

const fields: FieldDef[] = [
  { ident: 'city', display_name: 'City', field_type: { kind: 'text' } },
  { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
  { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2, currency: null } },
];

const run = (over: Partial<ReportRun> = {}): ReportRun => ({
  report: { name: 'Sales', title: 'Sales/2024:Q1', layout: { layout: 'list', group_by: 'city' } },
  columns: [{ ident: 'name' }, { ident: 'amount' }],
  groups: [
    { key: { type: 'null' }, rows: [{ values: [{ type: 'text', value: 'Ann' }, { type: 'decimal', value: '1234.5' }] }] },
    { key: { type: 'text', value: 'Oslo' }, rows: [{ values: [{ type: 'text', value: 'https://example.org' }, { type: 'decimal', value: '2' }] }] },
  ],
  totals: [{ field: 'name', summary: 'count', value: { type: 'integer', value: 1200 } }],
  total_rows: 1200,
  listed_rows: 500,
  ...over,
});

afterEach(() => clearAdapters());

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
      ['group', ['Ohne City']],
      ['record', ['Ann', '1.234,50']],
      ['group', ['City: Oslo']],
      ['record', ['https://example.org', '2,00']],
      ['total', ['Anzahl von Name: 1.200', '']],
    ]);
    expect(table.rows[3]!.cells[0]!.link).toBe('https://example.org');
    expect(page.parts[1]).toEqual({ part: 'paragraph', text: '500 von 1.200 Datensätzen sind aufgeführt.' });
    expect(page.title).toBe('Sales/2024:Q1');
    expect(page.fields).toEqual(['Name', 'Amount']);
  });

  it('fills only the braces that name a field', () => {
    const values: Record<string, string> = { city: 'Oslo', name: 'Ann' };
    const text = fillFieldBraces('{name} {city} { name } {nope}', fields, (i) => ({ type: 'text', value: values[i] ?? '' }), (v) => (v?.type === 'text' ? v.value : ''));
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
    install('webPages', adapter);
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

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Command, Response } from '../../wire/protocol';
import type { RunReportArgs } from '../../wire/generated/commands';
import { fakeHost, giveServices } from '../../testing/fakeHost';
import { chooseLanguage } from '../../i18n';
import { ReportsStore, answersFor, sortReports } from './reports.svelte';
import { memoryWebPages } from '../webpage/memoryWebPages';
import { ran } from '../../testing/records';
import { relationships } from '../../app/relationships.svelte';
import { schema } from '../../app/schema.svelte';
import { news } from '../../app/news.svelte';

const sales = {
  ident: 'sales',
  display_name: 'Sales',
  fields: [
    { ident: 'region', display_name: 'Region', field_type: { kind: 'text' } },
    { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
    { ident: 'day', display_name: 'Day', field_type: { kind: 'date' } },
  ],
  unique_together: [],
  rights: { create: true, update: true, delete: true },
};

type Args = Record<string, unknown>;
const ranOf = (args: RunReportArgs): Response => ({ response: 'ran', data: ran({ report: args.report }) });
const olderHost = { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };

let store: ReportsStore;
beforeEach(() => {
  chooseLanguage('en');
  store = new ReportsStore();
  store.table = sales as never;
});
afterEach(() => vi.useRealTimers());

describe('running the open report', () => {
  it('runs once, 400 ms after the last of several quick changes', async () => {
    vi.useFakeTimers();
    const engine = fakeHost({ run_report: ranOf });
    store.create('By region', 'list');
    for (let i = 0; i < 5; i++) {
      store.change((r) => ({ ...r, title: `T${i}` }));
      store.runSoon();
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(engine.named('run_report')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(299);
    expect(engine.named('run_report')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await vi.runAllTimersAsync();
    expect(engine.named('run_report')).toHaveLength(1);
    expect((engine.named('run_report')[0]!.args as Args).report).toMatchObject({ title: 'T4' });
  });

  it('drops the answer of a run that a newer run or an opening has overtaken', async () => {
    const waits: (() => void)[] = [];
    const engine = fakeHost({ run_report: (args) => new Promise((resolve) => waits.push(() => resolve(ranOf(args) as never))) });
    store.create('First', 'list');
    const first = store.run();
    await vi.waitFor(() => expect(waits).toHaveLength(1));
    store.create('Second', 'list');
    const second = store.run();
    waits.shift()!();
    expect(await first).toBeNull();
    expect(store.ran).toBeNull();
    await vi.waitFor(() => expect(waits).toHaveLength(1));
    waits.shift()!();
    await second;
    expect(store.ran?.report.name).toBe('Second');
    expect(engine.named('run_report').map((c) => (c.args as Args).report)).toMatchObject([{ name: 'First' }, { name: 'Second' }]);
  });

  it('falls back once from side by side when an older host refuses it', async () => {
    const engine = fakeHost({
      run_report: (args) => {
        const layout = (args.report as { layout: { side_by_side?: boolean } }).layout;
        if (layout.side_by_side) throw olderHost;
        return ranOf(args) as never;
      },
    });
    store.create('X', 'crosstab');
    store.change((r) =>
      r.layout.layout === 'crosstab' ? { ...r, layout: { ...r.layout, more: [{ field: 'amount', summary: 'sum', label: null, shade: null }] } } : r,
    );
    await store.run();
    expect(engine.named('run_report')).toHaveLength(2);
    expect(store.hostBefore171).toBe(true);
    expect(store.report?.layout).toMatchObject({ side_by_side: false });
    expect(store.dirty).toBe(true);
    expect(store.ran).not.toBeNull();
    expect(store.error).toBeNull();
  });

  describe('a new crosstab or chart whose start field holds too many values', () => {
    const people = {
      ...sales,
      fields: [
        { ident: 'name', display_name: 'Name', field_type: { kind: 'text' } },
        { ident: 'city', display_name: 'City', field_type: { kind: 'text' } },
        { ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' } },
        { ident: 'member', display_name: 'Member', field_type: { kind: 'boolean' } },
      ],
    };
    const tooMany = (key: string) => ({ error: 'invalid', data: { message: 'too many', said: { key, params: {} } } });
    type Shape = { down?: string; across?: string; label?: string; cell: { field: string } };
    const layoutOf = (args: RunReportArgs) => args.report.layout as unknown as Shape;

    it.each([
      // Across the top is refused: the field likeliest to hold few values takes its place, down the side stays.
      ['crosstab', (l: Shape) => (l.across === 'city' ? 'design.crosstabTooWideOne' : null), { across: 'joined', down: 'member', cell: { field: 'member' } }],
      // Down the side is refused twice: the count in the cell follows the field down.
      ['crosstab', (l: Shape) => (l.down !== 'joined' ? 'design.crosstabTooLong' : null), { across: 'city', down: 'joined', cell: { field: 'joined' } }],
      ['chart', (l: Shape) => (l.label !== 'joined' ? 'design.chartTooManyValues' : null), { label: 'joined', cell: { field: 'joined' } }],
    ] as const)('a %s moves on to a field that fits', async (kind, refuse, ends) => {
      store.table = people as never;
      const engine = fakeHost({
        run_report: (args) => {
          const key = refuse(layoutOf(args));
          if (key) throw tooMany(key);
          return ranOf(args) as never;
        },
      });
      store.create('X', kind);
      await store.run();
      expect(store.error).toBeNull();
      expect(store.report?.layout).toMatchObject(ends);
      expect(layoutOf(engine.named('run_report').at(-1)!.args as RunReportArgs)).toMatchObject(ends);
    });

    it('shows the refusal when the field was chosen by hand, or no field is left', async () => {
      store.table = people as never;
      fakeHost({
        run_report: () => {
          throw tooMany('design.chartTooManyValues');
        },
      });
      store.create('X', 'chart');
      store.change((r) => (r.layout.layout === 'chart' ? { ...r, layout: { ...r.layout, label: 'name' } } : r));
      await store.run();
      expect(store.error).not.toBeNull();
      expect(store.report?.layout).toMatchObject({ label: 'name' });
      store.create('Y', 'chart');
      await store.run();
      expect(store.error).not.toBeNull();
    });
  });

  it('shows an older host’s refusal when the choice was made by hand', async () => {
    fakeHost({
      run_report: () => {
        throw olderHost;
      },
    });
    store.create('X', 'crosstab');
    store.change((r) =>
      r.layout.layout === 'crosstab' ? { ...r, layout: { ...r.layout, more: [{ field: 'amount', summary: 'sum', label: null, shade: null }] } } : r,
    );
    store.chooseSideBySide(true);
    await store.run();
    expect(store.ran).toBeNull();
    expect(store.error).not.toBeNull();
  });

  it('keeps the last pages under a refusal of an answer too large to carry, and clears them after any other failure', async () => {
    let refusal: unknown = null;
    fakeHost({
      run_report: (args) => {
        if (refusal) throw refusal;
        return ranOf(args) as never;
      },
    });
    store.create('Big', 'list');
    await store.run();
    refusal = { error: 'invalid', data: { message: 'too large', said: { key: 'design.reportTooLarge', params: { size: '70000000', limit: '67108864' } } } };
    await store.run();
    expect(store.ran).not.toBeNull();
    expect(store.running).toBe(false);
    refusal = { error: 'invalid', data: { message: 'the field “gone” is not in Sales' } };
    await store.run();
    expect(store.ran).toBeNull();
    expect(store.report?.name).toBe('Big');
    expect(store.dirty).toBe(true);
  });

  it('sends what Browse has found only for a report that covers it, on the same table', async () => {
    const engine = fakeHost({ run_report: ranOf });
    const find = { requests: [{ criteria: [] }] };
    let table = 'sales';
    giveServices({
      areas: {
        grid: { place: () => ({ table, find, findName: 'North', findSaid: null, relatedTo: null, sort: [], id: null, offset: 0, busy: false }) } as never,
      },
    });
    store.create('R', 'list');
    await store.run();
    table = 'people';
    await store.run();
    store.change((r) => ({ ...r, found_set: false, every_record: true }));
    table = 'sales';
    await store.run();
    const sent = engine.named('run_report').map((c: Command) => c.args as Args);
    expect(sent[0]).toMatchObject({ found: find, report: { found_set: true } });
    expect(sent[1]).not.toHaveProperty('found');
    expect(sent[2]).not.toHaveProperty('found');
    expect(store.ranOn).toBeNull();
  });
});

describe('what a report on Browse’s records says it covers', () => {
  const text = (value: string) => ({ type: 'text', value });
  const north = { field: 'region', test: 'is', value: text('North') };
  const big = { field: 'amount', test: 'at_least', value: { type: 'decimal', value: '100' } };
  it.each([
    ['a find made on the Find screen', { find: { requests: [{ omit: false, criteria: [north, big] }] } }, 'Region is North and Amount at least 100'],
    [
      'requests joined by "or", left-out ones after "except"',
      {
        find: {
          requests: [
            { omit: false, criteria: [north] },
            { omit: false, criteria: [{ field: 'region', test: 'contains', value: 'East' }] },
            { omit: true, criteria: [{ field: 'day', test: 'empty' }] },
          ],
        },
      },
      'Region is North or Region contains “East” except Day is empty',
    ],
    ['only left-out records', { find: { requests: [{ omit: true, criteria: [north] }] } }, 'Every record except Region is North'],
    ['a saved find, by name and criteria', { find: { requests: [{ omit: false, criteria: [north] }] }, findName: 'Northern' }, 'Northern — Region is North'],
    [
      'records related to one record',
      { find: { requests: [{ omit: false, criteria: [north] }] }, relatedTo: { record: 'Ann Lee', relationship: 'Her sales' } },
      'related to “Ann Lee” through “Her sales”',
    ],
  ])('%s', (_, given, what) => {
    giveServices({
      areas: {
        grid: {
          place: () => ({ table: 'sales', findName: null, findSaid: null, relatedTo: null, sort: [], id: null, offset: 0, busy: false, ...given }),
        } as never,
      },
    });
    expect(store.browseWhat()).toBe(what);
  });
});

describe('a Browse find through a relationship, in words', () => {
  const people = {
    ident: 't_people',
    display_name: 'Sales people',
    fields: [{ ident: 'f_given', display_name: 'Given name', field_type: { kind: 'text' } }],
    unique_together: [],
    rights: { create: true, update: true, delete: true },
  };
  const soldBy = {
    name: 'Sold by',
    from: { table: 'sales', fields: ['seller'] },
    to: { table: 't_people', fields: ['_id'] },
    from_table_name: 'Sales',
    to_table_name: 'Sales people',
    from_field_names: ['Seller'],
    to_field_names: ['Record ID'],
    from_many: 'several',
    to_many: 'one',
  };
  const place = (find: unknown) => ({ table: 'sales', find, findName: null, findSaid: null, relatedTo: null, sort: [], id: null, offset: 0, busy: false });
  const through = { field: 'f_given', via: 'Sold by', test: 'is', value: { type: 'text', value: 'Ann' } };
  beforeEach(() => {
    relationships.reset();
    schema.reset();
    relationships.all = [soldBy] as never;
  });

  it('names the related table and the field’s display name, never its ident, once it has read the table', async () => {
    const engine = fakeHost({ describe_table: () => ({ response: 'table', data: people as never }), run_report: ranOf });
    const find = { requests: [{ omit: false, criteria: [{ field: 'region', test: 'is', value: { type: 'text', value: 'North' } }, through] }] };
    giveServices({ areas: { grid: { place: () => place(find) } as never } });
    // Before the related table is read, its name stands alone.
    expect(store.browseWhat()).toBe('Region is North and Sales people is Ann');
    store.create('R', 'list');
    await store.run();
    expect(engine.named('describe_table').map((c) => c.args)).toContainEqual({ table: 't_people' });
    expect(store.ranOn?.what).toBe('Region is North and Sales people: Given name is Ann');
    expect(store.browseWhat()).toBe('Region is North and Sales people: Given name is Ann');
    expect(store.ranOn?.what).not.toContain('f_given');
  });

  it('names a relationship the page does not know by its own name', () => {
    fakeHost({ describe_table: () => ({ response: 'table', data: people as never }) });
    giveServices({ areas: { grid: { place: () => place({ requests: [{ omit: false, criteria: [{ ...through, via: 'Gone' }] }] }) } as never } });
    expect(store.browseWhat()).toBe('Gone is Ann');
  });
});

describe('answers to a report’s questions', () => {
  it.each([
    ['', 'is', 'amount', { type: 'null' }],
    ['12.50', 'at_least', 'amount', { type: 'decimal', value: '12.50' }],
    ['nonsense', 'is', 'amount', { type: 'null' }],
    ['Nor', 'contains', 'region', { type: 'text', value: 'Nor' }],
    ['North', 'is', 'gone', { type: 'null' }],
  ])('%j for %s on %s is sent as %j', (typed, test, field, value) => {
    const report = { parameters: [{ ask: 'Q', field, test }] } as never;
    expect(answersFor(report, [typed], sales.fields as never)).toEqual([value]);
  });
});

describe('the saved reports', () => {
  it('lists reports without a folder first, then by folder and name', () => {
    const entry = (name: string, folder: string | null) => ({ report: { name } as never, folder, created_at: '', updated_at: '' });
    const sorted = sortReports([entry('b', 'Monthly'), entry('Z', null), entry('a', 'monthly 2'), entry('A', 'Monthly'), entry('c', null)]);
    expect(sorted.map((s) => s.report.name)).toEqual(['c', 'Z', 'A', 'b', 'a']);
  });

  it('saving sends the name it was opened under, and notes what an older host dropped', async () => {
    const engine = fakeHost({
      save_report: (args) => ({ response: 'report', data: ran({ report: { ...args.report, text_pt: null } }).report }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
    });
    store.create('R', 'list');
    store.change((r) => ({ ...r, text_pt: 12 }));
    store.setFolder('Monthly');
    expect(await store.save()).toBe(true);
    expect(engine.named('save_report')[0]!.args).toMatchObject({ folder: 'Monthly', rename_from: null });
    expect(store.olderHost).toBe('size');
    expect(store.dirty).toBe(false);
    store.change((r) => ({ ...r, name: 'R2' }));
    await store.save();
    expect(engine.named('save_report')[1]!.args).toMatchObject({ rename_from: 'R' });
  });

  it.each([
    // What the certificate's form held when sent and when answered; a certificate never shows the text-size note.
    ['a style dropped', [{ style_name: 'Big' }], [{ style_name: null }], 'styles', false],
    ['styles moved to other items', [{ style_name: 'Big' }, { style_name: null }], [{ style_name: null }, { style_name: 'Big' }], 'styles', false],
    ['styles kept', [{ style_name: 'Big' }], [{ style_name: 'Big' }], null, false],
    ['a panel sort dropped', [{ panel: { sort: { field: 'amount', descending: false } } }], [{ panel: { sort: null } }], null, true],
    ['a panel made editable', [{ panel: { read_only: true } }], [{ panel: { read_only: false } }], null, true],
  ] as const)('a certificate saved on an older host: %s', async (_what, sent, answered, styles, panels) => {
    const item = (i: { style_name?: string | null; panel?: Record<string, unknown> }, n: number) =>
      i.panel
        ? { item: 'related', relationship: 'Lines', columns: [], at: { x: 0, y: n * 3, w: 10, h: 2 }, sort: null, read_only: false, ...i.panel }
        : { item: 'field', field: 'region', at: { x: 0, y: n * 3, w: 10, h: 2 }, style_name: i.style_name ?? null };
    const form = (items: readonly object[]) => ({ name: 'Award', width: 96, items: items.map((i, n) => item(i, n)), when_opened: null, when_new: null });
    fakeHost({
      save_report: (args) => ({
        response: 'report',
        data: { ...args.report, text_pt: null, layout: { layout: 'certificate', form: form(answered) } } as never,
      }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
    });
    store.create('Award', 'certificate');
    store.change((r) => ({ ...r, text_pt: 12, layout: { layout: 'certificate', form: form(sent) as never } }));
    expect(await store.save()).toBe(true);
    expect(store.olderHost).toBe(styles);
    expect(store.olderHostPanels).toBe(panels);
  });

  it('asks again for a web page file the window no longer accepts, three attempts in all', async () => {
    const pages = memoryWebPages();
    let asked = 0;
    let saves = 0;
    giveServices({
      webPages: {
        ...pages,
        choose: async (s) => {
          asked++;
          return s;
        },
        save: async () => {
          saves++;
          throw { refused: 'not_chosen', message: 'no', path: 'x.html', template: null };
        },
      },
    });
    fakeHost({ run_report: ranOf });
    store.create('R', 'list');
    await store.run();
    await store.saveWebPage(false);
    expect(saves).toBe(3);
    expect(asked).toBe(3);
    expect(store.webPageSaved).toBeNull();
    expect(store.webPageFailure).toBeNull();
  });
});

// The role's records narrow while the person picks the web page's file: what is written is the run as the role
// shows it then, never the pages that were on screen when Save was pressed.
describe('a web page saved while what the role shows changes', () => {
  const named = (names: string[]) => [
    { key: { type: 'null' }, rows: names.map((n) => [{ type: 'text', value: n }]), count: names.length, totals: [], ids: names.map((_, i) => i + 1) },
  ];

  it.each([
    { change: true, written: ['Ann'], gone: ['Bo'] },
    { change: false, written: ['Ann', 'Bo'], gone: [] },
  ])('a change heard meanwhile: $change', async ({ change, written, gone }) => {
    let names = ['Ann', 'Bo'];
    const pages = memoryWebPages();
    const saved: string[] = [];
    giveServices({
      webPages: {
        ...pages,
        choose: async (suggested, report) => {
          if (change) {
            names = ['Ann'];
            news.sightChanges++;
            void store.sightChanged();
          }
          return pages.choose(suggested, report);
        },
        save: async (page, template, path, report) => {
          saved.push(JSON.stringify(page));
          return pages.save(page, template, path, report);
        },
      },
    });
    fakeHost({
      describe_table: () => ({ response: 'table', data: sales as never }),
      list_reports: () => ({ response: 'reports', data: [] }),
      list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
      list_finds: () => ({ response: 'finds', data: [] }),
      run_report: (args) => ({
        response: 'ran',
        data: ran({ report: args.report, columns: ['region'], groups: named(names) as never, total_rows: names.length }),
      }),
    });
    store.create('R', 'list');
    await store.run();
    await store.saveWebPage(false);
    expect(saved).toHaveLength(1);
    for (const name of written) expect(saved[0]).toContain(`"${name}"`);
    for (const name of gone) expect(saved[0]).not.toContain(`"${name}"`);
    expect(store.webPageSaved).not.toBeNull();
  });
});

describe('the form a certificate takes from the form designer', () => {
  const form = { name: 'Award', width: 96, items: [], when_opened: null, when_new: null };
  it('goes into the open certificate, saved when it was opened from the saved reports, and nowhere else', async () => {
    const engine = fakeHost({ save_report: () => ({ response: 'report', data: store.report! }), list_reports: () => ({ response: 'reports', data: [] }) });
    store.create('Award', 'certificate');
    await store.takeCertificateForm('Award', {
      ...form,
      items: [{ item: 'text', text: 'Well done', style: 'normal', style_name: null, at: { x: 1, y: 1, w: 10, h: 2 } }],
    });
    expect(store.report?.layout).toMatchObject({ layout: 'certificate', form: { items: [{ text: 'Well done' }] } });
    expect(engine.named('save_report')).toHaveLength(0);
    store.openedAs = 'Award';
    await store.takeCertificateForm('Award', form);
    expect(engine.named('save_report')).toHaveLength(1);
    await expect(store.takeCertificateForm('Other', form)).rejects.toMatchObject({ key: 'forms.certificateGone' });
    store.create('Plain', 'list');
    await expect(store.takeCertificateForm('Plain', form)).rejects.toMatchObject({ key: 'forms.certificateGone' });
  });
});

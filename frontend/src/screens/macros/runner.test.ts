import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../../testing/fakeHost';
import fc from 'fast-check';
import type { SavedMacro, Step } from '../../wire/generated/commands';
import type { TableDef, Value } from '../../wire/protocol';
import { PressingStore } from './pressing.svelte';
import { StepRunner } from './runner';
import type { RunWorld, ViewSteps } from './runWorld';
import { coerceValue } from './stepFormula';
import { isStep, runnable, savedMacrosIn } from '../../app/designs/macroNames';
import { translateIn } from '../../i18n';
import { reportSteps } from './reportSteps';
import { fieldDef, report } from '../../testing/records';

const t = (key: string, params?: Record<string, unknown>) => translateIn('en', key, params as never);

const def: TableDef = {
  ident: 'invoices',
  display_name: 'Invoices',
  rights: { create: true, update: true, delete: true },
  unique_together: [],
  fields: [
    fieldDef({
      ident: 'name',
      display_name: 'Name',
      field_type: { kind: 'text', max_len: null },
      required: true,
      unique: false,
      calculated: false,
      summarises: false,
    }),
    fieldDef({ ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2, currency: null }, calculated: false, summarises: false }),
    fieldDef({ ident: 'code', display_name: 'Code', field_type: { kind: 'text', max_len: null }, read_only: true, calculated: false, summarises: false }),
    fieldDef({
      ident: 'status',
      display_name: 'Status',
      field_type: { kind: 'text', max_len: null },
      default_value: { default: 'value', value: { type: 'text', value: 'open' } },
      calculated: false,
      summarises: false,
    }),
    fieldDef({ ident: 'note', display_name: 'Note', field_type: { kind: 'integer' }, calculated: false, summarises: false }),
    fieldDef({
      ident: 'double',
      display_name: 'Double',
      field_type: { kind: 'decimal', scale: 2, currency: null },
      calculated: true,
      formula: 'Amount * 2',
      summarises: false,
    }),
  ],
};

const text = (value: string): Value => ({ type: 'text', value });
const dec = (value: string): Value => ({ type: 'decimal', value });

interface Fixture {
  world: RunWorld;
  typed: Record<string, Value>;
  saved: Record<number, Record<string, Value>>;
  opened: string[];
  drafts: Record<string, Value>[];
  macroReads: number;
  setMacros(m: Record<string, Step[]>): void;
  refuseSave?: boolean;
}

/** A table of records in memory, the current one at `at`, and the macros by name. */
function fixture(records: Record<string, Value>[], macros: Record<string, Step[]> = {}): Fixture {
  let list: SavedMacro[] = [];
  const fx: Fixture = {
    typed: {},
    saved: Object.fromEntries(records.map((r, i) => [i + 1, { ...r }])),
    opened: [],
    drafts: [],
    macroReads: 0,
    setMacros(m) {
      list = Object.entries(m).map(([name, steps]) => ({ macro: { name, steps, key: null }, created_at: '', updated_at: '' }));
    },
    world: null as unknown as RunWorld,
  };
  fx.setMacros(macros);
  let at = records.length > 0 ? 1 : 0;
  const versions: Record<number, number> = Object.fromEntries(records.map((_, i) => [i + 1, 1]));
  const view: Partial<ViewSteps> = {
    foundIds: async () => Object.keys(fx.saved).map(Number),
    visit: async (id) => {
      at = fx.saved[id] ? id : 0;
      return at !== 0;
    },
    endVisits: async () => {},
    gridError: () => null,
    settled: async () => {},
    beginRun: () => () => {},
    mayUpdate: () => true,
    dismissUndo: () => {},
    readValues: () => ({ ...(at ? fx.saved[at] : {}) }),
    version: (id) => versions[id] ?? null,
    letGo: () => (fx.typed = {}),
    findAndSort: () => [null, []],
    goTo: async () => true,
    report: (kind, name, path, tr) => reportSteps().run(kind, name, path, tr),
  };
  fx.world = {
    table: () => 'invoices',
    def: () => def,
    current: () => (at ? { kind: 'row', id: at } : fx.drafts.length ? { kind: 'draft', key: 'new-1' } : null),
    values: () => ({ ...(at ? fx.saved[at] : fx.drafts.at(-1)), ...fx.typed }),
    changed: () => new Set(Object.keys(fx.typed)),
    anyRecord: () => at !== 0 || fx.drafts.length > 0,
    type: (ident, value) => {
      if (at) fx.typed[ident] = value;
      else fx.drafts.at(-1)![ident] = value;
    },
    isDeleting: () => false,
    markDelete: () => {},
    dirty: () => Object.keys(fx.typed).length > 0,
    save: async () => {
      if (fx.refuseSave) throw new Error('the engine refused');
      if (at) {
        fx.saved[at] = { ...fx.saved[at], ...fx.typed };
        versions[at] = (versions[at] ?? 0) + 1;
      }
      fx.typed = {};
      return true;
    },
    addDraft: (values) => {
      at = 0;
      fx.drafts.push({ ...values });
    },
    settleEdits: async () => true,
    variables: async () => [{ ident: '_var_limit', name: 'Limit', field_type: { kind: 'integer' }, value: { type: 'integer', value: 5 } }],
    setVariable: (_table, ident, value) => (fx.typed[`set:${ident}`] = value),
    macros: async (_table, reread) => {
      if (reread) fx.macroReads++;
      return list;
    },
    forms: async () => [],
    shownForm: () => null,
    tableName: (ident) => ident,
    openLink: async (url) => void fx.opened.push(url),
    linkKinds: () => [],
    view: view as ViewSteps,
  };
  return fx;
}

async function press(fx: Fixture, steps: Step[]) {
  const store = new PressingStore();
  const runner = new StepRunner(fx.world, store);
  await runner.runPressed(steps, t);
  return store;
}

describe('the step runner', () => {
  beforeEach(() => {
    fakeHost({
      list_reports: () => ({
        response: 'reports',
        data: [{ report: report({ name: 'Monthly', table: 'invoices' }), folder: null, created_at: '', updated_at: '' }],
      }),
    });
  });
  it.each<[string, Step[], { problem?: RegExp | null; held?: RegExp | null; typed?: Record<string, Value> }]>([
    ['a plain number on a decimal field goes in as written', [{ step: 'set_field', field: 'amount', formula: ' 12.50 ' }], { typed: { amount: dec('12.50') } }],
    [
      'a formula is worked out on the unsaved values',
      [
        { step: 'set_field', field: 'name', formula: '"x"' },
        { step: 'set_field', field: 'status', formula: '[Name] & "y"' },
      ],
      { typed: { name: text('x'), status: text('xy') } },
    ],
    [
      'a worked-out field read after a change is worked out again',
      [
        { step: 'set_field', field: 'amount', formula: '4' },
        { step: 'set_field', field: 'name', formula: 'TEXT([Double])' },
      ],
      { typed: { amount: dec('4'), name: text('8.00') } },
    ],
    ['blanks become null', [{ step: 'set_field', field: 'name', formula: '"   "' }], { typed: { name: { type: 'null' } } }],
    ['a read-only field is refused', [{ step: 'set_field', field: 'code', formula: '"a"' }], { problem: /“Code” can be read here but not changed/ }],
    [
      'a formula that no longer compiles',
      [{ step: 'set_field', field: 'name', formula: '[Gone] & 1' }],
      { problem: /“Name” cannot be set: the formula “\[Gone\] & 1”/ },
    ],
    [
      'a variable is set and converted to its type',
      [{ step: 'set_field', field: '_var_limit', formula: '"12"' }],
      { typed: { 'set:_var_limit': { type: 'integer', value: 12 } } },
    ],
    ['a variable that has gone', [{ step: 'set_field', field: '_var_gone', formula: '1' }], { problem: /variable this step sets is not on this table/ }],
    [
      'only_if true goes on',
      [
        { step: 'only_if', when: '[Amount] > 1' },
        { step: 'set_field', field: 'name', formula: '"on"' },
      ],
      { typed: { name: text('on') } },
    ],
    [
      'only_if with null is a note, not a problem',
      [
        { step: 'only_if', when: '[Note] > 0' },
        { step: 'set_field', field: 'name', formula: '"on"' },
      ],
      { held: /is not true of this record/, problem: null, typed: {} },
    ],
    [
      'only_if reading a field it cannot see is a note',
      [{ step: 'only_if', when: '[Gone] > 1' }],
      { held: /test reads a field your role does not show you/, problem: null },
    ],
    [
      'only_if that no longer works out is a note naming the test',
      [{ step: 'only_if', when: '[Amount] + "x"' }],
      { held: /“\[Amount\] \+ "x"” is not true/, problem: null },
    ],
    ['run_macro_if with a null test runs otherwise', [{ step: 'run_macro_if', when: '[Note] > 0', then: 'A', otherwise: 'B' }], { typed: { name: text('B') } }],
    ['run_macro of a gone macro', [{ step: 'run_macro', name: 'Nope' }], { problem: /no macro called “Nope” any more/ }],
    ['a macro running B twice runs it twice', [{ step: 'run_macro', name: 'Twice' }], { typed: { name: text('B') } }],
    [
      'a macro chain that comes back to itself stops at the inner one',
      [{ step: 'run_macro', name: 'Loop1' }],
      { problem: /“Loop1” runs itself/, typed: { status: text('1') } },
    ],
    ['show_message needs a saved record', [{ step: 'duplicate_record' }, { step: 'show_message', formula: '"hi"' }], { problem: /no record to do that to/ }],
    ['open_link of a text that is no link', [{ step: 'open_link', formula: '"just words"' }], { problem: /“just words” is not an address/ }],
    ['open_link of a record link', [{ step: 'open_link', formula: '"velk://db/1"' }], { problem: /is a link to a record in Velkora/ }],
    ['open_link of nothing', [{ step: 'open_link', formula: '""' }], { problem: /worked out to nothing/ }],
    ['save_record saves and goes on', [{ step: 'set_field', field: 'name', formula: '"s"' }, { step: 'save_record' }], { typed: {} }],
    ['a report step without a preview says so', [{ step: 'preview_report', name: 'Monthly' }], { problem: /“Monthly” cannot be shown here/ }],
    [
      'a web page of a report that has gone',
      [{ step: 'export_records', web_page: { report: 'Gone', path: '/tmp/x.html' } }],
      { problem: /no report called 'Gone' to save as a web page/ },
    ],
    [
      'a web page step with an empty path writes nothing and says nothing',
      [{ step: 'export_records', web_page: { report: 'Monthly', path: ' ' } }],
      { problem: null },
    ],
  ])('%s', async (_name, steps, expected) => {
    const fx = fixture([{ name: text('Ann'), amount: dec('3'), code: text('c'), status: text('open'), note: { type: 'null' }, double: dec('6') }], {
      A: [{ step: 'set_field', field: 'name', formula: '"A"' }],
      B: [{ step: 'set_field', field: 'name', formula: '"B"' }],
      Twice: [
        { step: 'run_macro', name: 'B' },
        { step: 'run_macro', name: 'B' },
      ],
      Loop1: [
        { step: 'set_field', field: 'status', formula: '"1"' },
        { step: 'run_macro', name: 'Loop2' },
      ],
      Loop2: [{ step: 'run_macro', name: 'Loop1' }],
    });
    const store = await press(fx, steps);
    if (expected.problem !== undefined) expected.problem === null ? expect(store.problem).toBeNull() : expect(store.problem).toMatch(expected.problem);
    else expect(store.problem).toBeNull();
    if (expected.held !== undefined) expected.held === null ? expect(store.held).toBeNull() : expect(store.held).toMatch(expected.held);
    if (expected.typed) expect(fx.typed).toEqual(expected.typed);
    expect(store.pressing).toBe(false);
  });

  it('opens a worked-out link through the opener', async () => {
    const fx = fixture([{ name: text('x y') }]);
    await press(fx, [
      { step: 'open_link', formula: '"tel: 0123 456"' },
      { step: 'open_link', formula: '"a@b.example"' },
    ]);
    expect(fx.opened).toEqual(['tel:0123456', 'mailto:a@b.example']);
  });

  it('drops a second press while one runs, and waits for a message', async () => {
    const fx = fixture([{ name: text('Ann') }]);
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    const first = runner.runPressed(
      [
        { step: 'show_message', formula: '"Hello " & [Name]' },
        { step: 'set_field', field: 'name', formula: '"after"' },
      ],
      t,
    );
    await new Promise((r) => setTimeout(r, 0));
    expect([store.pressing, store.message]).toEqual([true, 'Hello Ann']);
    await runner.runPressed([{ step: 'set_field', field: 'name', formula: '"second"' }], t);
    expect(fx.typed).toEqual({});
    store.ok();
    await first;
    expect([store.pressing, fx.typed.name]).toEqual([false, text('after')]);
  });

  it('reads a table’s macros again once a press, and again for a name it lacks', async () => {
    const fx = fixture([{ name: text('Ann') }], { A: [] });
    await press(fx, [
      { step: 'run_macro', name: 'A' },
      { step: 'run_macro', name: 'A' },
    ]);
    expect(fx.macroReads).toBe(1);
    await press(fx, [
      { step: 'run_macro', name: 'A' },
      { step: 'run_macro', name: 'New' },
    ]);
    expect(fx.macroReads).toBe(3);
  });

  it('duplicates without unique, read-only, worked-out and default values', async () => {
    const fx = fixture([{ name: text('Ann'), amount: dec('3'), code: text('c'), status: text('open'), double: dec('6') }]);
    await press(fx, [{ step: 'duplicate_record' }]);
    expect(fx.drafts).toEqual([{ name: text('Ann'), amount: dec('3') }]);
  });

  it('a macro whose steps cannot be read is shown as not runnable', async () => {
    const fx = fixture([{ name: text('Ann') }]);
    fx.setMacros({ Odd: [{ step: 'fly_away' } as unknown as Step] });
    const store = await press(fx, [{ step: 'run_macro', name: 'Odd' }]);
    expect(store.problem).toMatch(/“Odd” holds a step this page cannot run/);
  });
});

describe('form triggers', () => {
  it('runs a form’s opening macro once each time the person comes to it, and notes a gone one once', async () => {
    const fx = fixture([{ name: text('Ann') }], { Greet: [{ step: 'set_field', field: 'status', formula: '"greeted"' }] });
    const forms = [
      { name: 'Card', when_opened: 'Greet', when_new: null },
      { name: 'Old', when_opened: 'Deleted since', when_new: null },
      { name: 'Plain', when_opened: null, when_new: null },
    ].map((f) => ({ form: { ...f, width: 96, items: [] }, created_at: '', updated_at: '' }));
    fx.world.forms = async () => forms as never;
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    await runner.whenFormShown('invoices', 'Card', t);
    expect(fx.typed).toEqual({ status: text('greeted') });
    fx.typed = {};
    await runner.whenFormShown('invoices', 'Card', t);
    expect(fx.typed).toEqual({});
    await runner.whenFormShown('invoices', 'Old', t);
    expect(store.held).toBe('This form runs “Deleted since” when it opens, and there is no macro called that any more.');
    await runner.whenFormShown('invoices', 'Plain', t);
    await runner.whenFormShown('invoices', 'Old', t);
    expect(store.held).toBeNull();
    await runner.whenFormShown('invoices', 'Card', t);
    expect(fx.typed).toEqual({ status: text('greeted') });
  });

  it('forgets remembered runs when asked', () => {
    const store = new PressingStore();
    store.rememberRun('k', { remaining: [3], done: 2, total: 3 });
    store.forgetRuns();
    expect(store.rememberedRun('k')).toBeNull();
  });
});

describe('a macro on every record found', () => {
  const rows = () => [1, 2, 3].map((i) => ({ name: text(`R${i}`), amount: dec(String(i)) }));

  it('asks with the count, runs on each record, saves each and says how many changed', async () => {
    const fx = fixture(rows(), { Clear: [{ step: 'set_field', field: 'amount', formula: '0' }] });
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    const run = runner.runPressed([{ step: 'for_each_record', name: 'Clear' }], t);
    await new Promise((r) => setTimeout(r, 0));
    expect([store.asking?.name, store.asking?.count]).toEqual(['Clear', 3]);
    store.answerLoop('all');
    await run;
    expect(Object.values(fx.saved).map((r) => r.amount)).toEqual([dec('0'), dec('0'), dec('0')]);
    expect(store.ran).toBe('Ran “Clear” on all 3 records found: 3 changed.');
  });

  it('an engine refusal stops the run, keeps the saved records and remembers the rest', async () => {
    const fx = fixture(rows(), { Clear: [{ step: 'set_field', field: 'amount', formula: '0' }] });
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    let saves = 0;
    const save = fx.world.save;
    fx.world.save = async () => {
      if (++saves === 2) throw new Error('no room');
      return save();
    };
    const run = runner.runPressed([{ step: 'for_each_record', name: 'Clear' }], t);
    await new Promise((r) => setTimeout(r, 0));
    store.answerLoop('all');
    await run;
    expect(store.problem).toMatch(/Ran “Clear” on 1 of 3 records and stopped at “R2”.*no room/);
    expect(fx.saved[1]!.amount).toEqual(dec('0'));
    expect(store.rememberedRun(JSON.stringify(['invoices', 'Clear', [null, []]]))).toEqual({ remaining: [2, 3], done: 1, total: 3 });
  });

  it('names a refused record by its values before the steps changed them', async () => {
    const fx = fixture(rows(), { Rename: [{ step: 'set_field', field: 'name', formula: '"Renamed"' }] });
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    fx.world.save = async () => {
      throw new Error('no room');
    };
    const run = runner.runPressed([{ step: 'for_each_record', name: 'Rename' }], t);
    await new Promise((r) => setTimeout(r, 0));
    store.answerLoop('all');
    await run;
    expect(store.problem).toMatch(/stopped at the first record, “R1”.*“R1” would not take the change: no room/);
  });

  it('shows the record it is at on the progress strip at most once a frame', async () => {
    const many = [1, 2, 3, 4, 5].map((i) => ({ name: text(`R${i}`), amount: dec(String(i)) }));
    const fx = fixture(many, { Clear: [{ step: 'set_field', field: 'amount', formula: '0' }] });
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    // Records 1 to 3 run within one frame, 4 a frame later, 5 within that frame.
    const clock = [0, 5, 10, 30, 35];
    const seen: (number | undefined)[] = [];
    const visit = fx.world.view.visit;
    let at = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => clock[at] ?? 100);
    fx.world.view.visit = async (id) => {
      seen.push(store.loop?.at);
      at++;
      return visit(id);
    };
    try {
      const run = runner.runPressed([{ step: 'for_each_record', name: 'Clear' }], t);
      await new Promise((r) => setTimeout(r, 0));
      store.answerLoop('all');
      await run;
    } finally {
      now.mockRestore();
    }
    expect(seen).toEqual([1, 1, 1, 4, 4]);
    expect(store.loop).toBeNull();
    expect(store.ran).toBe('Ran “Clear” on all 5 records found: 5 changed.');
  });

  it('stopped after one record, offers to carry on with the rest and says so when done', async () => {
    const fx = fixture(rows(), { Clear: [{ step: 'set_field', field: 'amount', formula: '0' }] });
    const store = new PressingStore();
    const runner = new StepRunner(fx.world, store);
    // The person presses the strip's stop while the first record runs.
    const visit = fx.world.view.visit;
    fx.world.view.visit = async (id) => {
      if (id === 1) store.stopLoop();
      return visit(id);
    };
    const first = runner.runPressed([{ step: 'for_each_record', name: 'Clear' }], t);
    await new Promise((r) => setTimeout(r, 0));
    store.answerLoop('all');
    await first;
    fx.world.view.visit = visit;
    expect(store.held).toBe('You stopped “Clear” after 1 of 3 records: 1 changed. The rest were not touched.');
    const done = 1;
    const second = runner.runPressed([{ step: 'for_each_record', name: 'Clear' }], t);
    await new Promise((r) => setTimeout(r, 0));
    expect(store.asking?.resume).toEqual({ done, remaining: 3 - done, total: 3 });
    store.answerLoop('resume');
    await second;
    expect(store.ran).toMatch(/^Carried on with “Clear” on the/);
    expect(Object.values(fx.saved).map((r) => r.amount)).toEqual([dec('0'), dec('0'), dec('0')]);
  });

  it.each<[string, Record<string, Step[]>, RegExp]>([
    ['a macro that leaves the record is refused before anything runs', { Go: [{ step: 'show_all' }] }, /“Go” holds a step that cannot run on every record/],
    ['so is one that runs such a macro', { Go: [{ step: 'run_macro', name: 'Away' }], Away: [{ step: 'delete_record' }] }, /“Go” holds a step that cannot run/],
    ['a gone macro', {}, /no macro called “Go” any more/],
  ])('%s', async (_name, macros, problem) => {
    const fx = fixture(rows(), macros);
    const store = await press(fx, [{ step: 'for_each_record', name: 'Go' }]);
    expect(store.problem).toMatch(problem);
    expect(store.asking).toBeNull();
  });
});

describe('coerceValue', () => {
  it.each<[Value, Parameters<typeof coerceValue>[1], Value | null]>([
    [text(' 42 '), { kind: 'integer' }, { type: 'integer', value: 42 }],
    [text('4.2'), { kind: 'integer' }, null],
    [{ type: 'number', value: 2.5 }, { kind: 'integer' }, null],
    [dec('7.00'), { kind: 'integer' }, { type: 'integer', value: 7 }],
    [{ type: 'boolean', value: true }, { kind: 'number' }, { type: 'number', value: 1 }],
    [text('1.005'), { kind: 'decimal', scale: 2, currency: null }, dec('1.01')],
    [{ type: 'number', value: -0.5 }, { kind: 'decimal', scale: 0, currency: null }, dec('-1')],
    [text('Yes'), { kind: 'boolean' }, { type: 'boolean', value: true }],
    [text('0.000'), { kind: 'boolean' }, { type: 'boolean', value: false }],
    [{ type: 'integer', value: 2 }, { kind: 'boolean' }, null],
    [text('abcd'), { kind: 'text', max_len: 3 }, null],
    [text('2026-02-30'), { kind: 'date' }, null],
    [text('2026-02-28'), { kind: 'date' }, { type: 'date', value: '2026-02-28' }],
    [{ type: 'null' }, { kind: 'integer' }, { type: 'null' }],
  ])('%j as %j', (value, type, expected) => {
    expect(coerceValue(value, type)).toEqual(expected);
  });
});

describe('mangled macro lists', () => {
  it('never throw through the reader or the runner, and an unreadable macro is not runnable', async () => {
    await fc.assert(
      fc.asyncProperty(fc.anything({ maxDepth: 4 }), fc.jsonValue({ maxDepth: 6 }), async (junk, steps) => {
        const saved = savedMacrosIn([junk, { macro: { name: 'M', steps, key: 3 } }]);
        const m = saved.find((s) => s.macro.name === 'M')!;
        expect(runnable(m.macro.steps)).toBe(Array.isArray(steps) && steps.every((s) => isStep(s)));
        const fx = fixture([{ name: text('Ann') }]);
        fx.setMacros({ M: m.macro.steps as Step[] });
        const store = await press(fx, [{ step: 'run_macro', name: 'M' }]);
        expect(store.pressing).toBe(false);
      }),
      { numRuns: 200 },
    );
  });
});

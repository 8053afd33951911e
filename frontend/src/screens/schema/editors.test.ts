import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { engineClient } from '../../engine/client';
import { fakeHost } from '../../testing/fakeHost';
import type { FieldDef, Response, TableDef } from '../../wire/protocol';
import type { Said } from '../../wire/generated/commands';
import type { FieldUsage, FormulaMeaning, TypeChange } from '../../engine/schemaAnswers';
import { tEnglish as en } from '../../i18n';
import { FormulaWatch, engineWait } from './formulaWatch.svelte';
import { TypeEditor } from './typeEditor.svelte';
import { changesWithField, goesWithChange, losesValues, previewOf, replacesTypedValues, type ChangeMode } from './typePreview';
import { dropWarning, readersBeforeRetype } from './fieldUsageWords';
import { fromWorking, listRows, toWorking, withRule, type WorkingRule } from './ruleEditing';
import { highlightsToSave, stylesInUse, withHighlight } from './highlights';
import { togetherToSave } from './together';
import { defaultToSend, readValue, startsWords } from './designerSteps';
import { mostRules } from './ruleWords';
import { choose, newWorkingType, setCurrency } from './fieldTypes';
import { firstListingTable, listedField, sourceFrom } from './listSource';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';

const qty: FieldDef = fieldDef({ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } });
const price: FieldDef = fieldDef({ ident: 'price', display_name: 'Price', field_type: { kind: 'decimal', scale: 2, currency: null } });
const items: TableDef = tableDef({ ident: 'items', display_name: 'Items', fields: [qty, price] });
const meaning = (describes = 'a whole number', summarises: string[] = []): FormulaMeaning => ({
  field_type: { kind: 'integer' },
  describes,
  uses: ['qty'],
  summarises,
});
const noUsage: FieldUsage = {
  relationships: [],
  calculations: [],
  checks: [],
  unique_together: [],
  saved_finds: [],
  forms: [],
  reports: [],
  worksheets: [],
  highlights: [],
  roles: [],
  summaries: [],
  macros: [],
  tests: [],
};
const change = (more: Partial<TypeChange> = {}): TypeChange => ({
  field: 'Qty',
  from: { kind: 'integer' },
  to: { kind: 'text', max_len: null },
  records: 3,
  kept: 3,
  lost: 0,
  examples: [],
  blocked: null,
  blocked_said: null,
  usage: noUsage,
  formula: null,
  differ: 0,
  filled: 0,
  differences: [],
  hidden_from: [],
  ...more,
});
const refusal = (key: string, message = 'refused') => ({ error: 'invalid', data: { message, said: { key, params: {} } } });

/** Lets pending promise callbacks run. */
const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the formula watch', () => {
  it('answers from the page at each key and asks the engine once typing pauses, for the last text', async () => {
    const ask = vi.fn(async () => meaning('a whole number'));
    const watch = new FormulaWatch(ask, en);
    watch.type('[Qty]', items);
    expect(watch.state).toEqual({ state: 'checking', describes: expect.any(String) });
    await vi.advanceTimersByTimeAsync(engineWait - 1);
    watch.type('[Qty] * 2', items);
    await vi.advanceTimersByTimeAsync(engineWait);
    expect(ask).toHaveBeenCalledTimes(1);
    expect(ask).toHaveBeenCalledWith('items', '[Qty] * 2');
    expect(watch.state).toEqual({ state: 'works', describes: 'a whole number', summarises: false });
  });

  it('ignores an engine answer for a text that has changed since', async () => {
    let answer: (m: FormulaMeaning) => void = () => {};
    const ask = vi.fn(() => new Promise<FormulaMeaning>((done) => (answer = done)));
    const watch = new FormulaWatch(ask, en);
    watch.type('[Qty]', items);
    await vi.advanceTimersByTimeAsync(engineWait);
    watch.type('[Nothing here]', items);
    answer(meaning());
    await settle();
    expect(watch.state.state).toBe('problem');
  });

  it('shows the page refusal until the engine, which knows the joins, has the last word', async () => {
    const watch = new FormulaWatch(async () => meaning('a number', ['Orders']), en);
    watch.type('Sum([Orders::Total])', items);
    expect(watch.state.state).toBe('problem');
    expect(await watch.final()).toBe(true);
    expect(watch.state).toEqual({ state: 'works', describes: 'a number', summarises: true });
  });

  it('asks at once for the final word and words an engine refusal from its key', async () => {
    const ask = vi.fn(async () => {
      throw refusal('formula.noSuchField', "I don't know a field called 'x'");
    });
    const watch = new FormulaWatch(ask, en);
    watch.type('[Qty] + 1', items);
    expect(await watch.final()).toBe(false);
    expect(ask).toHaveBeenCalledTimes(1);
    expect(watch.state.state).toBe('problem');
  });

  it('asks nothing for a blank text and forgets a cleared one', async () => {
    const ask = vi.fn(async () => meaning());
    const watch = new FormulaWatch(ask, en);
    watch.type('   ', items);
    expect(watch.state).toEqual({ state: 'empty' });
    watch.type('[Qty]', items);
    watch.clear();
    await vi.advanceTimersByTimeAsync(engineWait * 2);
    expect(ask).not.toHaveBeenCalled();
    expect(await watch.final()).toBe(false);
  });
});

type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

function fakeEngine(handlers: Record<string, Handler>) {
  const { sent, named } = fakeHost(handlers);
  return { client: engineClient(), sent, named };
}

describe('the type editor', () => {
  it('sends only the look when nothing but the thousands separator changes', async () => {
    const engine = fakeEngine({ set_field_shown: () => ({ response: 'table', data: tableDef(items) }) });
    const editor = new TypeEditor(engine.client, en, items, qty);
    editor.type = { ...editor.type, shown: { separator: false } };
    expect(editor.mode).toBe('look');
    await editor.check();
    expect(editor.canApply).toBe(true);
    expect(await editor.apply()).toEqual(items);
    expect(engine.sent.map((c) => c.command)).toEqual(['set_field_shown']);
    expect(engine.sent[0]?.args).toMatchObject({ field: 'qty', shown: { separator: false } });
  });

  it('checks a typed change with the new type and goes ahead with change_field_type', async () => {
    const engine = fakeEngine({
      check_field_type: () => ({ response: 'conversion', data: change({ kept: 2, lost: 1, examples: ['x'] }) }),
      change_field_type: () => ({ response: 'conversion', data: change() }),
      describe_table: () => ({ response: 'table', data: tableDef(items) }),
    });
    const editor = new TypeEditor(engine.client, en, items, qty);
    editor.type = { ...editor.type, kind: 'text' };
    await editor.check();
    expect(engine.named('check_field_type')[0]?.args).toEqual({ table: 'items', field: 'qty', field_type: { kind: 'text', max_len: null } });
    expect(editor.canApply).toBe(true);
    await editor.apply();
    expect(engine.sent.map((c) => c.command)).toEqual(['check_field_type', 'change_field_type', 'describe_table']);
  });

  it('cannot go ahead with a blocked change', async () => {
    const engine = fakeEngine({
      check_field_type: () => ({ response: 'conversion', data: change({ blocked: 'no', blocked_said: { key: 'change.formula', params: { field: 'Qty' } } }) }),
    });
    const editor = new TypeEditor(engine.client, en, items, qty);
    editor.type = { ...editor.type, kind: 'date' };
    await editor.check();
    expect(editor.canApply).toBe(false);
    expect(await editor.apply()).toBeNull();
    expect(engine.named('change_field_type')).toEqual([]);
  });

  it('waits before asking about a new formula and ignores the answer of an older check', async () => {
    const engine = fakeEngine({
      check_formula: () => ({ response: 'formula', data: meaning() }),
      check_field_type: (a) => ({ response: 'conversion', data: change({ formula: a.formula as string, differ: 2, filled: 1 }) }),
    });
    const editor = new TypeEditor(engine.client, en, items, price);
    editor.calculated = true;
    editor.formula = '[Qty]';
    const first = editor.check();
    await vi.advanceTimersByTimeAsync(engineWait - 10);
    expect(engine.sent).toEqual([]);
    editor.formula = '[Qty] * 2';
    const second = editor.check();
    await vi.advanceTimersByTimeAsync(engineWait);
    await Promise.all([first, second]);
    expect(engine.named('check_field_type').map((c) => c.args?.formula)).toEqual(['[Qty] * 2']);
    expect(engine.named('check_formula').map((c) => c.args?.formula)).toEqual(['[Qty] * 2']);
    expect(editor.answer?.formula).toBe('[Qty] * 2');
    expect(editor.canApply).toBe(true);
    expect(editor.needsConfirmation).toBe(true);
  });

  it('does not ask about the field type while the formula fails its check', async () => {
    const engine = fakeEngine({
      check_formula: () => {
        throw refusal('formula.noSuchField');
      },
    });
    const editor = new TypeEditor(engine.client, en, items, price);
    editor.calculated = true;
    editor.formula = '[Qty] +';
    const done = editor.check();
    await vi.advanceTimersByTimeAsync(engineWait);
    await done;
    expect(engine.named('check_field_type')).toEqual([]);
    expect(editor.canApply).toBe(false);
  });

  it.each([
    ['an answer without the formula', true, () => ({ response: 'conversion', data: change() })],
    [
      'a refusal of a worked-out field',
      false,
      () => {
        throw refusal('change.formula');
      },
    ],
  ] as [string, boolean, Handler][])('takes %s for a sharing computer too old for the change', async (_, toCalculated, handler) => {
    const engine = fakeEngine({ check_formula: () => ({ response: 'formula', data: meaning() }), check_field_type: handler });
    const worked: FieldDef = { ...qty, calculated: true, formula: '[Price] * 2' };
    const editor = new TypeEditor(engine.client, en, items, toCalculated ? qty : worked);
    editor.calculated = toCalculated;
    if (toCalculated) editor.formula = '[Price]';
    const done = editor.check();
    await vi.advanceTimersByTimeAsync(engineWait);
    await done;
    expect(editor.olderHost).toBe(true);
    expect(editor.canApply).toBe(false);
    if (!toCalculated) expect(engine.named('check_field_type')[0]?.args).toMatchObject({ keep_values: true });
  });

  it('starts from a rule formula and opens as calculated', () => {
    const editor = new TypeEditor(fakeEngine({}).client, en, items, qty, '[Price] > 0');
    expect(editor.calculated).toBe(true);
    expect(editor.mode).toBe('calculate');
  });
});

describe('the preview of a type change', () => {
  const worked: FieldDef = { ...qty, calculated: true, formula: '1' };
  it.each([
    ['look', qty, null, ['Only how the values are shown changes; what is stored stays as it is.']],
    ['retype', qty, change({ kept: 0, lost: 0 }), ['No record holds a value in this field yet.']],
    ['retype', qty, change({ kept: 1 }), ['The one value is kept.']],
    ['retype', qty, change({ kept: 4 }), ['All 4 values are kept.']],
    ['retype', qty, change({ kept: 2, lost: 1 }), ['2 of 3 values are kept as text; 1 cannot be held and would be lost.']],
    ['calculate', qty, change({ differ: 0 }), ['Every record already holds what the formula works out.']],
    ['calculate', qty, change({ differ: 3, filled: 1 }), ['2 records hold values the formula would replace.', '1 empty record would get a value.']],
    ['calculate', qty, change({ differ: 2, filled: 2 }), ['2 empty records would get a value.']],
    ['calculate', worked, change({ differ: 1 }), ['1 record would work out differently.']],
    ['calculate', worked, change({ differ: 0 }), ['No record would work out differently.']],
  ] as [ChangeMode, FieldDef, TypeChange | null, string[]][])('%s of %j words %j', (mode, field, answer, lines) => {
    expect(previewOf(en, mode, field, answer).lines).toEqual(lines);
  });

  // Keeping the values is the default wherever going ahead throws some away.
  it.each([
    ['retype', change({ kept: 0, lost: 5000 }), true],
    ['retype', change({ kept: 2, lost: 1 }), true],
    ['retype', change({ kept: 4 }), false],
    ['retype', change({ lost: 3, blocked: 'no' }), false],
    ['look', change({ lost: 3 }), false],
    ['retype', null, false],
  ] as [ChangeMode, TypeChange | null, boolean][])('a %s with %j loses values: %s', (mode, answer, loses) => {
    expect(losesValues(mode, answer)).toBe(loses);
  });

  it('shows a blocked change by its said message and lists examples only of lost values', () => {
    const blocked = previewOf(en, 'retype', qty, change({ blocked: 'English', blocked_said: { key: 'change.formula', params: { field: 'Qty' } } }));
    expect(blocked.blocked).toContain("'Qty' is worked out from a formula");
    expect(previewOf(en, 'retype', qty, change({ kept: 1, lost: 1, examples: ['abc'] })).examples).toEqual(['abc']);
    expect(previewOf(en, 'retype', qty, change({ kept: 1, examples: ['abc'] })).examples).toEqual([]);
    const d = previewOf(
      en,
      'calculate',
      qty,
      change({ differ: 1, differences: [{ id: 7, held: { type: 'null' }, works_out: { type: 'integer', value: 3 } }] }),
    );
    expect(d.examples).toEqual(['record 7: — becomes 3']);
  });

  it('names the designs that go with a retype, and none for a blocked one', () => {
    const goes: Said[] = [
      { key: 'change.use.find', params: { name: 'Big' } },
      { key: 'change.use.macroRunsFind', params: { name: 'Show big', find: 'Big' } },
    ];
    expect(goesWithChange(en, 'retype', change({ goes }))).toEqual(["the saved find 'Big'", "the macro 'Show big', which runs the saved find 'Big'"]);
    expect(goesWithChange(en, 'retype', change({ goes, blocked: 'no' }))).toEqual([]);
    expect(goesWithChange(en, 'retype', change())).toEqual([]);
  });

  it('lists what a typed field loses by becoming worked out, and asks first when typed values go', () => {
    const full: FieldDef = { ...qty, required: true, rules: [{ rule: 'between', from: null, to: null }], default_value: { default: 'now' } };
    expect(changesWithField(en, 'calculate', full, change({ hidden_from: ['Clerks', 'Guests'] }))).toEqual([
      'what was typed into it is replaced by what the formula works out',
      'it is no longer required',
      'its rules go',
      'its starting value goes',
      'it is hidden from Clerks, Guests, who may not read every record it sums up',
    ]);
    expect(changesWithField(en, 'retype', full, null)).toEqual([]);
    expect(replacesTypedValues('calculate', qty, change({ differ: 2, filled: 2 }))).toBe(false);
    expect(replacesTypedValues('calculate', qty, change({ differ: 3, filled: 2 }))).toBe(true);
    expect(replacesTypedValues('calculate', worked, change({ differ: 3 }))).toBe(false);
  });
});

describe('the words for what reads a field', () => {
  const words = { t: en, code: 'en', separator: ', ', fieldName: (i: string) => ({ qty: 'Qty', price: 'Price', code: 'Code' })[i] ?? i };
  const usage: FieldUsage = {
    relationships: ['Orders'],
    calculations: ['Total'],
    checks: ['Price'],
    unique_together: [['qty', 'price', 'code']],
    saved_finds: ['Big'],
    forms: ['Entry'],
    reports: ['Sales'],
    worksheets: [],
    highlights: ['Price'],
    roles: ['Clerks'],
    summaries: [{ table: 'Orders', field: 'Sum of qty' }],
    macros: ['Tidy', 'Check'],
    tests: [{ form: null, name: 'Check' }],
    grids: ['Wide'],
    messages: [
      { customers: 'People', part: 'sent' },
      { customers: 'People', part: 'address' },
      { customers: 'Firms', part: 'someday' },
    ],
  };

  it('lists a delete in its order, worked-out fields that go with it first, leaves out macros already listed as tests, and blocks on tests', () => {
    const warning = dropWarning(words, usage);
    expect(warning.lines).toEqual([
      'Worked out from it, and deleted with it: Total',
      'Qty, Price, and Code may not repeat together',
      'Rules: Price',
      'Sum of qty on Orders reads this field across a join, and goes with it.',
      'Highlights: Price',
      'Roles: Clerks',
      'Joins: Orders',
      'Saved finds: Big',
      'Forms: Entry',
      'Grids: Wide',
      'E-mail messages for People keep when each message was sent here.',
      'E-mail messages for People find their records by the addresses in this field.',
      'E-mail messages for Firms use this field.',
      'Macros: Tidy',
      'Reports: Sales',
    ]);
    expect(warning.blockers).toEqual(['a test in the macro Check']);
    expect(dropWarning(words, { ...noUsage, tests: [{ form: 'Entry', name: 'Go' }] }).blockers).toEqual(['a test on the button Go of the form Entry']);
    expect(dropWarning(words, noUsage)).toEqual({ lines: [], blockers: [] });
  });

  it('lists who reads the field beside a type change', () => {
    expect(readersBeforeRetype(words, usage)).toEqual([
      'Formulas: Total',
      'Rules: Price',
      'Joins: Orders',
      'Sum of qty on Orders reads this field across a join, and will be worked out again in the new type.',
      'Highlights: Price',
      'Reports: Sales',
      'Saved finds: Big',
      'Roles: Clerks',
    ]);
  });
});

describe('the rules, highlights and starting-value editors', () => {
  it('reads range ends and list lines as values of the field type and leaves empty rules out', () => {
    const working: WorkingRule[] = [
      { rule: 'between', from: '1', to: '' },
      { rule: 'between', from: ' ', to: '' },
      { rule: 'one_of', lines: '1\n\n2\nx', several: true, from: null },
      { rule: 'must_be_true', formula: '[Qty] > 0' },
    ];
    expect(fromWorking(working, { kind: 'integer' })).toEqual([
      { rule: 'between', from: { type: 'integer', value: 1 }, to: null },
      {
        rule: 'one_of',
        values: [
          { type: 'integer', value: 1 },
          { type: 'integer', value: 2 },
          { type: 'text', value: 'x' },
        ],
        from: null,
      },
      { rule: 'must_be_true', formula: '[Qty] > 0' },
    ]);
    expect(fromWorking([{ rule: 'one_of', lines: 'a\nb', several: true, from: null }], { kind: 'memo' })).toEqual([
      {
        rule: 'one_of',
        values: [
          { type: 'text', value: 'a' },
          { type: 'text', value: 'b' },
        ],
        several: true,
        from: null,
      },
    ]);
  });

  it('turns saved rules back into what was typed', () => {
    expect(
      toWorking([
        { rule: 'between', from: { type: 'boolean', value: true }, to: null },
        {
          rule: 'one_of',
          values: [
            { type: 'text', value: 'a' },
            { type: 'text', value: 'b' },
          ],
          several: true,
        },
      ]),
    ).toEqual([
      { rule: 'between', from: 'Yes', to: '' },
      { rule: 'one_of', lines: 'a\nb', several: true, from: null },
    ]);
  });

  it('refuses a ninth rule and a fifth highlight', () => {
    let rules: WorkingRule[] = [];
    for (let i = 0; i < mostRules; i++) rules = withRule(rules, 'between') ?? rules;
    expect(rules).toHaveLength(8);
    expect(withRule(rules, 'one_of')).toBeNull();
    let list = [{ when: '', style: 'Red' }];
    for (let i = 0; i < 3; i++) list = withHighlight(list, 'Red') ?? list;
    expect(list).toHaveLength(4);
    expect(withHighlight(list, 'Red')).toBeNull();
  });

  it.each([
    ['', 3],
    ['a\nb\nc\nd', 4],
    [Array(20).fill('x').join('\n'), 12],
  ])('shows a list of %j in %i lines', (lines, rows) => {
    expect(listRows(lines)).toBe(rows);
  });

  it('sends highlights with both a condition and a style, and offers the styles in use', () => {
    expect(
      highlightsToSave([
        { when: '[Qty] > 1', style: ' Red ' },
        { when: '', style: 'Red' },
        { when: '1', style: '' },
      ]),
    ).toEqual([{ when: '[Qty] > 1', style: 'Red' }]);
    expect(
      stylesInUse([
        { formatting: [{ when: '1', style: 'Red' }] },
        {
          formatting: [
            { when: '2', style: 'Bold' },
            { when: '3', style: 'Red' },
          ],
        },
        {},
      ]),
    ).toEqual(['Bold', 'Red']);
  });

  it('needs two different fields for a rule against repeats together', () => {
    expect(togetherToSave(null)).toBeNull();
    expect(togetherToSave(['a', 'a'])).toBeNull();
    expect(togetherToSave(['a', 'b', 'a'])).toEqual(['a', 'b']);
  });

  it.each([
    [true, '', { kind: 'date' }, { default: 'today' }],
    [true, '', { kind: 'timestamp' }, { default: 'now' }],
    [false, '', { kind: 'integer' }, null],
    [false, '7', { kind: 'integer' }, { default: 'value', value: { type: 'integer', value: 7 } }],
  ] as const)('starts now %j with %j on %j as %j', (now, text, type, sent) => {
    expect(defaultToSend(now, text, type)).toEqual(sent);
  });

  it('keeps a whole number beyond the safe range exact as its text', () => {
    expect(readValue('9007199254740993', { kind: 'integer' })).toEqual({ type: 'integer', value: '9007199254740993' });
  });

  it.each([
    [{ default_value: { default: 'today' } }, 'starts as today'],
    [{ default_value: { default: 'now' } }, 'starts as now'],
    [{ default_value: { default: 'value', value: { type: 'text', value: 'x' } } }, 'starts as x'],
    [{ default_value: null, counts: { start: 1, step: 1 } }, 'numbered as records are saved'],
    [{ default_value: { default: 'expression', sql: "strftime('%Y', 'now')" } }, "starts as strftime('%Y', 'now')"],
    [{ default_value: null }, ''],
  ] as [Parameters<typeof startsWords>[1], string][])('words the start of %j', (field, text) => {
    expect(startsWords(en, field)).toBe(text);
  });
});

describe('the currency look of the type picker', () => {
  const pound = { symbol: '£', after: false, places: 2, brackets: false };
  it('takes the given look for a new currency and keeps an existing one', () => {
    const chosen = choose({ type: newWorkingType(), variable: false, calculated: false }, 'currency', false, pound).type;
    expect(chosen.currency).toEqual(pound);
    const again = choose({ type: { ...chosen, currency: { ...pound, symbol: 'kr' } }, variable: false, calculated: false }, 'currency', false, pound);
    expect(again.type.currency?.symbol).toBe('kr');
  });

  it('cuts a symbol to eight characters and leaves a type without currency alone', () => {
    const cur = choose({ type: newWorkingType(), variable: false, calculated: false }, 'currency', false, pound).type;
    expect(setCurrency(cur, { symbol: 'ABCDEFGHIJ', brackets: true }).currency).toEqual({ ...pound, symbol: 'ABCDEFGH', brackets: true });
    expect(setCurrency(newWorkingType(), { symbol: 'x' })).toEqual(newWorkingType());
  });
});

describe('a list kept in a table', () => {
  const field = (ident: string, display_name: string, more: Partial<FieldDef> = {}): FieldDef =>
    fieldDef({ ident, display_name, field_type: { kind: 'text', max_len: null }, ...more });
  const colours: TableDef = tableDef({
    ident: 'colours',
    display_name: 'Colours',
    fields: [field('name', 'Name'), field('code', 'Code'), field('wert', 'WERT', { summarises: true })],
  });

  it('first comes from the first table other than the field own, else the first', () => {
    const list = [tableSummary({ ident: 'items', display_name: 'Items' }), tableSummary({ ident: 'colours', display_name: 'Colours' })];
    expect(firstListingTable(list, 'items')).toBe('colours');
    expect(firstListingTable(list.slice(0, 1), 'items')).toBe('items');
    expect(firstListingTable([], 'items')).toBeNull();
  });

  it.each([
    [colours, 'name'],
    [{ ...colours, fields: [...colours.fields, field('v', 'Valeur')] }, 'v'],
    [{ ...colours, fields: [field('x', 'Wartość'), field('a', 'Alpha')] }, 'x'],
    [{ ...colours, fields: [] }, null],
  ] as [TableDef, string | null][])('lists a field named like a value, else the last by name: %#', (table, ident) => {
    expect(listedField(table, 'en')).toBe(ident);
  });

  it('starts without a condition, A to Z, keeping only as it was', () => {
    expect(sourceFrom(colours, 'en', true)).toEqual({ table: 'colours', field: 'name', when: null, order_by: null, only: true });
  });
});

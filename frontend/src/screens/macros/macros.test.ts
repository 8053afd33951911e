import { beforeEach, describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { Macro, SavedMacro, Step } from '../../wire/generated/commands';
import type { TableDef } from '../../wire/protocol';
import { chooseLanguage } from '../../i18n';
import { MacrosStore } from './macros.svelte';
import { MacrosListStore } from '../../app/designs/macrosList.svelte';
import StepsEditor from './StepsEditor.svelte';
import { addStep, newStep, tablesOffered, withApp } from './newStep';
import { isStep, runnable } from '../../app/designs/macroNames';
import { fieldDef, tableDef } from '../../testing/records';
import { apps } from '../../app/apps.svelte';

const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const invoices: TableDef = tableDef({
  ident: 'invoices',
  display_name: 'Invoices',
  fields: [
    fieldDef({ ident: 'customer', display_name: 'Customer', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'total', display_name: 'Total', field_type: { kind: 'decimal', scale: 2 }, calculated: true, formula: '1' }),
    fieldDef({ ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } }),
  ],
});

/** An engine keeping macros; `older` answers as a sharing host older than the macro needs. */
function engineWith(stored: Macro[], older: { keys?: boolean; refuse?: boolean } = {}) {
  return fakeHost({
    list_macros: () => ({ response: 'macros', data: stored.map((macro) => ({ macro, ...times })) }),
    save_macro: (args) => {
      if (older.refuse) throw { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
      const macro = { ...(args.macro as Macro) };
      macro.name = macro.name.trim();
      if (older.keys) macro.key = null;
      const at = stored.findIndex((m) => m.name === (args.rename_from ?? macro.name));
      if (at >= 0) stored[at] = macro;
      else stored.push(macro);
      return { response: 'macro', data: macro };
    },
    delete_macro: (args) => {
      stored.splice(
        stored.findIndex((m) => m.name === args.name),
        1,
      );
      return { response: 'done' };
    },
    macro_usage: () => ({ response: 'macro_usage', data: { forms: [], macros: [] } }),
  });
}

beforeEach(() => {
  resetHost();
  chooseLanguage('en');
});

describe('the macros store', () => {
  it('saves a new macro without a former name and an opened one with its stored name, and the list follows', async () => {
    const stored: Macro[] = [{ name: 'Close the month', steps: [], key: 'F3' }];
    const engine = engineWith(stored);
    const list = new MacrosListStore();
    const store = new MacrosStore(list);
    await store.begin(invoices);
    store.create(' Clear amount ');
    store.setSteps([{ step: 'set_field', field: 'amount', formula: '0' }, { step: 'save_record' }]);
    store.setKey('F5');
    expect(await store.save()).toBe(true);
    store.open(store.saved.find((s) => s.macro.name === 'Close the month')!);
    store.rename('Close the year');
    expect(await store.save()).toBe(true);
    expect(engine.named('save_macro').map((c) => c.args?.rename_from)).toEqual([null, 'Close the month']);
    expect([store.openedAs, store.dirty, store.saved.map((s) => s.macro.name)]).toEqual(['Close the year', false, ['Clear amount', 'Close the year']]);
    expect(list.namesFor('invoices')).toEqual(['Clear amount', 'Close the year']);
  });

  it.each<
    [string, { keys?: boolean; refuse?: boolean }, string | null, Partial<Record<'olderHostKey' | 'olderHostNewKey' | 'olderHostGrid', unknown>>, boolean]
  >([
    ['a host that keeps no keys saves without it and says so', { keys: true }, 'F3', { olderHostKey: true }, true],
    ['a host older than the key refuses it and the macro stays unsaved', { refuse: true }, 'F5', { olderHostNewKey: 'F5', olderHostKey: false }, false],
    ['a grid step the host cannot keep is named before the key', { refuse: true }, 'F5', { olderHostGrid: 'Wide', olderHostNewKey: null }, false],
  ])('%s', async (name, older, key, marks, saved) => {
    engineWith([], older);
    const store = new MacrosStore(new MacrosListStore());
    await store.begin(invoices);
    store.create('M');
    if (name.includes('grid')) store.setSteps([{ step: 'show_form', form: null, grid: 'Wide' }]);
    store.setKey(key);
    expect(await store.save()).toBe(saved);
    for (const [mark, value] of Object.entries(marks)) expect(store[mark as keyof typeof marks]).toEqual(value);
    expect(store.dirty).toBe(!saved);
    if (!saved) {
      store.setKey('F3');
      expect(store.olderHostNewKey).toBeNull();
    } else expect(store.macro?.key).toBeNull();
  });

  it('deletes the open macro and closes it', async () => {
    engineWith([{ name: 'A', steps: [], key: null }]);
    const store = new MacrosStore(new MacrosListStore());
    await store.begin(invoices);
    store.open(store.saved[0]!);
    await store.remove('A');
    expect([store.macro, store.saved]).toEqual([null, []]);
  });
});

describe('the steps editor', () => {
  const offered = {
    fields: invoices.fields,
    finds: ['Open'],
    reports: [],
    macroNames: ['B'],
    relationships: [],
    queries: [],
    tables: [
      ['items', 'Items'],
      ['invoices', 'Invoices'],
    ] as [string, string][],
    table: 'invoices',
  };

  it.each<[Step['step'], Step]>([
    ['set_field', { step: 'set_field', field: 'customer', formula: '' }],
    ['sort_by', { step: 'sort_by', field: 'amount', descending: false }],
    ['go_to_field', { step: 'go_to_field', field: 'customer' }],
    ['run_macro_if', { step: 'run_macro_if', when: '', then: 'B', otherwise: null }],
    ['open_table', { step: 'open_table', table: 'items', form: null, find: null, app: null }],
    ['run_find', { step: 'run_find', name: 'Open' }],
    ['save_record', { step: 'save_record' }],
  ])('starts a %s step as the person expects', (kind, expected) => {
    expect(newStep(kind, offered)).toEqual(expected);
  });

  it('holds at most eight steps', () => {
    const eight = Array.from({ length: 8 }, () => ({ step: 'save_record' }) as Step);
    expect(addStep(eight, 'show_all', offered)).toHaveLength(8);
    expect(addStep(eight.slice(1), 'show_all', offered)).toHaveLength(8);
  });

  it('shows a macro that has gone as gone, disables adding at eight steps, and hands out new lists', async () => {
    fakeHost({});
    let handed: Step[] = [];
    const steps: Step[] = [{ step: 'run_macro', name: 'Gone' }, ...Array.from({ length: 7 }, () => ({ step: 'save_record' }) as Step)];
    const { rerender } = render(StepsEditor, {
      steps,
      table: 'invoices',
      fields: invoices.fields,
      formNames: ['gridlike'],
      macroNames: ['B'],
      onsteps: (s: Step[]) => (handed = s),
    });
    expect(screen.getByRole('option', { name: 'Gone (not there any more)' })).toBeInTheDocument();
    expect(screen.getByRole('combobox', { name: 'Add a step' })).toBeDisabled();
    await fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[1]!);
    expect(handed).toHaveLength(7);
    await rerender({ steps: [{ step: 'show_form', form: null, grid: null }] });
    expect(screen.getByRole('combobox', { name: 'Add a step' })).toBeEnabled();
    await fireEvent.change(screen.getByRole('combobox', { name: 'Go to view' }), { target: { value: 'form:gridlike' } });
    expect(handed).toEqual([{ step: 'show_form', form: 'gridlike', grid: null }]);
  });

  it('draws a stored step that is no record, or of no kind it knows, as a step it cannot read, which Remove takes away', async () => {
    fakeHost({});
    let handed: Step[] = [];
    const mangled = [null, 7, ['save_record'], { step: 'launch_rockets' }] as unknown[];
    render(StepsEditor, {
      steps: [...mangled, { step: 'save_record' }] as Step[],
      table: 'invoices',
      fields: invoices.fields,
      formNames: [],
      macroNames: [],
      onsteps: (s: Step[]) => (handed = s),
    });
    expect(screen.getAllByText(/A step this program cannot read/)).toHaveLength(4);
    expect(screen.getByText('5. Save the record')).toBeInTheDocument();
    await fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]!);
    expect(handed).toEqual([7, ['save_record'], { step: 'launch_rockets' }, { step: 'save_record' }]);
  });

  it('adds a step from the keyboard only on Enter, the arrows just moving the choice, and keeps the focus on removing', async () => {
    fakeHost({});
    let steps: Step[] = [{ step: 'save_record' }, { step: 'show_all' }];
    // The editor is handed each new list back at once, as the screens holding it do.
    const view = render(StepsEditor, {
      steps,
      table: 'invoices',
      fields: invoices.fields,
      formNames: [],
      macroNames: [],
      onsteps: (s: Step[]) => {
        steps = s;
        void view.rerender({ steps: s });
      },
    });
    const add = screen.getByRole('combobox', { name: 'Add a step' }) as HTMLSelectElement;
    // What a closed select does on ArrowDown: the next choice, told as a change.
    await fireEvent.keyDown(add, { key: 'ArrowDown' });
    await fireEvent.change(add, { target: { value: 'save_record' } });
    expect(steps).toHaveLength(2);
    await fireEvent.keyDown(add, { key: 'Enter' });
    expect(steps.map((s) => s.step)).toEqual(['save_record', 'show_all', 'save_record']);
    expect(add.value).toBe('');
    // A pick with the mouse adds at once.
    await fireEvent.change(add, { target: { value: 'show_all' } });
    expect(steps).toHaveLength(4);

    await fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[3]!);
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Remove' })[2]).toHaveFocus());
    await fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]!);
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Remove' })[0]).toHaveFocus());
  });

  describe('the app of a step that goes to another table', () => {
    const sales = { name: 'Sales', tables: ['orders', 'items'] };
    const empty = { name: 'Everything', tables: [] };
    const step = { step: 'open_table', table: 'items', form: 'Card', find: 'Open', app: null } as const;
    it.each<[string, { name: string; tables: string[] } | null, Step]>([
      ['an app holding the table keeps the step', sales, { ...step, app: 'Sales' }],
      ['an app holding no tables keeps it too', empty, { ...step, app: 'Everything' }],
      [
        "an app without the table moves it to the app's first table",
        { name: 'Stock', tables: ['stock'] },
        { step: 'open_table', table: 'stock', form: null, find: null, app: 'Stock' },
      ],
      ['the app in use drops the app', null, { ...step }],
    ])('%s', (_case, app, expected) => {
      expect(withApp({ ...step, app: 'Old' }, app)).toEqual(expected);
    });

    it("offers the app's tables, every table without one, and a table gone from the list first", () => {
      const tables: [string, string][] = [
        ['items', 'Items'],
        ['orders', 'Orders'],
        ['stock', 'Stock'],
      ];
      const names = (s: Step & { step: 'open_table' }) => tablesOffered(s, [sales], tables).map((o) => o.name);
      expect(names({ ...step, app: 'sales' })).toEqual(['Items', 'Orders']);
      expect(names({ ...step, app: 'Nowhere' })).toEqual(['Items', 'Orders', 'Stock']);
      expect(names({ ...step, table: 'stock', app: 'Sales' })).toEqual(['Stock', 'Items', 'Orders']);
      expect(names({ ...step, table: 'dropped' })).toEqual([null, 'Items', 'Orders', 'Stock']);
    });
  });

  it('offers the forms and finds of the table a step goes to, and the app', async () => {
    fakeHost({
      list_forms: ({ table }) => ({
        response: 'forms',
        data: table === 'items' ? [{ form: { name: 'Item card', width: 400, items: [], when_opened: null, when_new: null }, ...times }] : [],
      }),
      list_finds: ({ table }) => ({ response: 'finds', data: table === 'items' ? [{ name: 'Cheap', find: { requests: [] }, ...times }] : [] }),
      list_apps: () => ({ response: 'apps', data: [{ name: 'Sales', tables: ['items'] }] }),
    });
    apps.reset();
    let handed: Step[] = [];
    render(StepsEditor, {
      steps: [{ step: 'open_table', table: 'items', form: null, find: null, app: null }],
      table: 'invoices',
      fields: invoices.fields,
      formNames: [],
      macroNames: [],
      onsteps: (s: Step[]) => (handed = s),
    });
    await screen.findByRole('option', { name: 'Item card' });
    await screen.findByRole('option', { name: 'What “Cheap” finds' });
    await fireEvent.change(screen.getByRole('combobox', { name: 'Show them on' }), { target: { value: 'Item card' } });
    expect(handed).toEqual([{ step: 'open_table', table: 'items', form: 'Item card', find: null, app: null }]);
    await screen.findByRole('option', { name: 'Sales' });
    await fireEvent.change(screen.getByRole('combobox', { name: 'In which app' }), { target: { value: 'Sales' } });
    expect(handed).toEqual([{ step: 'open_table', table: 'items', form: null, find: null, app: 'Sales' }]);
  });
});

describe('macros read with deep only_if wrappers', () => {
  // What the client's unwrapping should end on: the first member down the chain that is not a wrapper.
  function innermost(step: unknown): unknown {
    let s = step;
    while (typeof s === 'object' && s !== null && !Array.isArray(s) && (s as { step?: unknown }).step === 'only_if') {
      const inner = (s as { variable_step?: unknown }).variable_step;
      if (inner === undefined || inner === null) break;
      s = inner;
    }
    return s;
  }

  const valid = fc.constantFrom<unknown>(
    { step: 'set_field', field: 'amount', formula: '0' },
    { step: 'save_record' },
    { step: 'only_if', when: '[Amount] > 0' },
    { step: 'run_macro', name: 'B' },
  );
  const mangled = fc.oneof(
    fc.record(
      {
        step: fc.oneof(fc.constantFrom('set_field', 'only_if', 'open_table', 'go_to_record', 'export_records', 'launch_rockets'), fc.string()),
        field: fc.anything({ maxDepth: 2 }),
        formula: fc.anything({ maxDepth: 2 }),
        when: fc.anything({ maxDepth: 2 }),
        which: fc.anything({ maxDepth: 1 }),
        web_page: fc.anything({ maxDepth: 2 }),
      },
      { requiredKeys: ['step'] },
    ),
    fc.anything({ maxDepth: 3 }),
  );
  /** A step wrapped `depth` times, each wrapper's test and its member's types maybe mangled. */
  const wrapped = fc
    .tuple(fc.integer({ min: 0, max: 2500 }), fc.oneof(valid, mangled), fc.oneof(fc.constant<unknown>('false'), fc.anything({ maxDepth: 1 })), fc.boolean())
    .map(([depth, inner, when, breakMidway]) => {
      let step: unknown = inner;
      for (let i = 0; i < depth; i++) step = { step: 'only_if', when, variable_step: breakMidway && i === Math.floor(depth / 2) ? when : step };
      return step;
    });

  it('go through the client, the macros list and store and the steps editor without throwing, a mangled one not runnable', async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(wrapped, { minLength: 1, maxLength: 3 }), fc.anything({ maxDepth: 3 }), async (steps, junk) => {
        resetHost();
        fakeHost({
          list_macros: () => ({ response: 'macros', data: [junk, { macro: { name: 'M', steps, key: 'F5' }, created_at: '', updated_at: '' }] as SavedMacro[] }),
        });
        const list = new MacrosListStore();
        await list.load('invoices');
        const m = list.forTable('invoices').find((s) => s.macro.name === 'M');
        expect(m).toBeDefined();
        const read = m!.macro.steps as unknown[];
        expect(read).toEqual(steps.map(innermost));
        expect(runnable(read)).toBe(steps.map(innermost).every((s) => isStep(s)));
        const store = new MacrosStore();
        store.open(m!);
        const view = render(StepsEditor, {
          steps: read as Step[],
          table: 'invoices',
          fields: invoices.fields,
          formNames: [],
          macroNames: ['B'],
          onsteps: () => {},
        });
        view.unmount();
      }),
      { numRuns: 60 },
    );
  });
});

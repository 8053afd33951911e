import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { TableDef } from '../../wire/protocol';
import type { Form, Item, Step } from '../../wire/generated/commands';
import { FormsStore, formWithFields, olderHostNeedsOf } from './forms.svelte';
import { formsList } from '../../app/designs/formsList.svelte';
import { StylesStore, sortStyles } from './styles.svelte';
import { fieldDef, tableDef } from '../../testing/records';

const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const customers: TableDef = tableDef({
  ident: 'customers',
  display_name: 'Customers',
  fields: [
    fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null } }),
    fieldDef({ ident: 'notes', display_name: 'Notes', field_type: { kind: 'memo' } }),
    fieldDef({ ident: 'city', display_name: 'City', field_type: { kind: 'text', max_len: null } }),
  ],
});
const card = (name: string): Form => ({ ...formWithFields(name, customers.fields), width: 96 });

function engineWithForms(stored: Form[]) {
  return fakeHost({
    list_forms: () => ({ response: 'forms', data: stored.map((form) => ({ form, ...times })) }),
    save_form: (args) => {
      const form = args.form as Form;
      const shaped = { ...form, name: form.name.trim() };
      const at = stored.findIndex((f) => f.name === (args.rename_from ?? shaped.name));
      if (args.rename_from == null && at >= 0) {
        throw { error: 'invalid', data: { message: 'taken', said: { key: 'design.formTaken', params: { name: shaped.name, table: 'Customers' } } } };
      }
      if (at >= 0) stored[at] = shaped;
      else stored.push(shaped);
      return { response: 'form', data: shaped };
    },
    delete_form: (args) => {
      stored.splice(
        stored.findIndex((f) => f.name === args.name),
        1,
      );
      return { response: 'done' };
    },
  });
}

describe('the forms store', () => {
  beforeEach(() => resetHost());

  it("lines left labels up at the widest one's words, fits them again, and sets several at once", () => {
    const store = new FormsStore();
    store.table = customers;
    store.createFromFields('Card');
    store.addText('Title');
    store.chooseAll();
    store.setLabelAtChosen('left');
    store.setLabelWidthChosen('third');
    store.setReadOnlyChosen(true);
    store.setTextLookChosen('heading');
    const fieldItems = () => store.items.filter((i) => i.item === 'field');
    expect(fieldItems().map((i) => [i.label_width, i.read_only])).toEqual([
      ['third', true],
      ['third', true],
      ['third', true],
    ]);
    expect(store.items.at(-1)).toMatchObject({ item: 'text', style: 'heading' });
    store.lineUpLabels();
    const widths = fieldItems().map((i) => i.label_width);
    expect(new Set(widths.map((w) => JSON.stringify(w))).size).toBe(1);
    expect(widths[0]).toEqual({ cells: expect.any(Number) });
    store.choose(null);
    store.fitLabels();
    expect(fieldItems().map((i) => i.label_width)).toEqual(['fit', 'fit', 'fit']);
  });

  it("designs a certificate's form under the report's name and hands it to the report, never to the table's forms", async () => {
    const engine = engineWithForms([]);
    const taken: Form[] = [];
    const store = new FormsStore();
    store.beginCertificate(customers, { name: 'Award', form: { ...card('Old'), when_opened: 'Greet' } }, { take: async (form) => void taken.push(form) });
    expect([store.form?.name, store.certificate, store.dirty]).toEqual(['Award', 'Award', false]);
    store.rename('Other');
    store.setTrigger('when_opened', null);
    store.addText('Well done');
    expect(await store.save()).toBe(true);
    expect([taken.length, taken[0]?.name, taken[0]?.when_opened, store.dirty]).toEqual([1, 'Award', 'Greet', false]);
    expect(engine.named('save_form')).toHaveLength(0);
    store.addText('Again');
    store.beginCertificate(
      customers,
      { name: 'Award', form: card('Award') },
      {
        take: async () => {
          throw new Error('the certificate this layout belongs to is no longer open');
        },
      },
    );
    store.addText('x');
    expect(await store.save()).toBe(false);
    expect([String(store.error), store.dirty]).toEqual(['Error: the certificate this layout belongs to is no longer open', true]);
    await store.begin(customers);
    expect(store.certificate).toBeNull();
  });

  it("shows a panel's columns in the order they were ticked, and its order by a field or as added", () => {
    const store = new FormsStore();
    store.table = customers;
    store.create('Card');
    const at = store.addPanel('Orders');
    for (const field of ['total', 'when', 'total', 'who', 'total']) store.togglePanelColumn(at, field);
    store.setPanelSort(at, { field: 'when', descending: true });
    expect(store.items[at]).toMatchObject({ columns: ['when', 'who', 'total'], sort: { field: 'when', descending: true } });
    store.setPanelSort(at, null);
    store.setPanelRelationship(at, 'Invoices');
    expect(store.items[at]).toMatchObject({ columns: [], sort: null });
  });

  it('starts with every field, one under the other, memo fields larger', () => {
    const store = new FormsStore();
    store.table = customers;
    expect(store.create('   ')).toBe(false);
    expect(store.createFromFields('Card')).toBe(true);
    expect(store.items.map((i) => i.at)).toEqual([
      { x: 3, y: 2, w: 30, h: 7 },
      { x: 3, y: 10, w: 60, h: 18 },
      { x: 3, y: 29, w: 30, h: 7 },
    ]);
    expect(store.dirty).toBe(true);
    expect(store.unplaced).toEqual([]);
    expect(store.height).toBe(60);
  });

  it("changes a variable box's label and its place, a blank label leaving the variable's name to show", () => {
    const store = new FormsStore();
    store.table = customers;
    store.createFromFields('Card');
    const at = store.addVariable('_var_rate', customers.fields[0]!.field_type);
    const box = () => (store.items[at] as { variable?: { label?: string | null; label_at: string; label_width: unknown } }).variable;
    const size = { ...store.items[at]!.at };
    const cases: [Parameters<FormsStore['setVariableBox']>[1], { label: string | null; label_at: string }][] = [
      [{ label: 'Rate of the day' }, { label: 'Rate of the day', label_at: 'above' }],
      [{ label_at: 'left' }, { label: 'Rate of the day', label_at: 'left' }],
      [{ label: '   ' }, { label: null, label_at: 'left' }],
      [
        { label: 'Rate', label_at: 'hidden' },
        { label: 'Rate', label_at: 'hidden' },
      ],
      [{ label: null }, { label: null, label_at: 'hidden' }],
    ];
    for (const [change, expected] of cases) {
      store.setVariableBox(at, change);
      expect(box()).toMatchObject(expected);
    }
    expect(store.items[at]!.at).toEqual(size);
    expect(store.dirty).toBe(true);
    // Any other item is left alone.
    const text = store.addText('Title');
    const before = JSON.stringify(store.items[text]);
    store.setVariableBox(text, { label: 'x' });
    expect(JSON.stringify(store.items[text])).toBe(before);
  });

  it('adds new items on the first free row, and where they are dropped, kept on the sheet', () => {
    const store = new FormsStore();
    store.table = customers;
    store.create('Card');
    store.addField('name');
    store.addBox();
    store.addText('Heading', { x: 90, y: -3 });
    expect(store.items.map((i) => [i.item, i.at])).toEqual([
      ['field', { x: 3, y: 2, w: 30, h: 7 }],
      ['box', { x: 2, y: 10, w: 60, h: 20 }],
      ['text', { x: 56, y: 0, w: 40, h: 4 }],
    ]);
    expect(store.chosen).toEqual([2]);
    expect(store.unplaced.map((f) => f.ident)).toEqual(['notes', 'city']);
  });

  it('chooses with and without adding, within a rectangle, and all in reading order', () => {
    const store = new FormsStore();
    store.table = customers;
    store.createFromFields('Card');
    store.choose(2);
    store.choose(0, true);
    expect(store.chosen).toEqual([2, 0]);
    store.choose(2, true);
    expect(store.chosen).toEqual([0]);
    store.chooseWithin({ x: 0, y: 9, w: 10, h: 30 });
    expect(store.chosen).toEqual([1, 2]);
    store.chooseAll();
    expect(store.chosen).toEqual([0, 1, 2]);
    store.moveChosen(100, -1);
    expect(store.items.map((i) => i.at.x)).toEqual([36, 36, 36]);
    expect(store.items[0]!.at.y).toBe(1);
  });

  it('explains a width that stops short, naming the item in the way', () => {
    const store = new FormsStore();
    store.table = customers;
    store.createFromFields('Card');
    expect(store.setWidth(40)).toEqual({ why: 'item', index: 1, edge: 63 });
    expect(store.width).toBe(63);
    expect(store.setWidth(500)).toEqual({ why: 'most' });
    expect(store.narrowest).toBe(63);
  });

  it('grows fields that wear a larger style, but never panels, texts or buttons', () => {
    const store = new FormsStore({ sizeOf: (name) => (name === 'Big' ? 24 : null) });
    store.table = customers;
    store.createFromFields('Card');
    store.addText('Heading');
    store.addButton('Go');
    store.setEveryFieldStyle('Big');
    // 24 pt is 32 px: a label line of 36.6 px and a box of 59.7 px need 13 squares.
    expect(store.items.map((i) => i.at.h)).toEqual([13, 18, 13, 4, 5]);
    store.restyled('Big', 'Large');
    expect(store.items.filter((i) => i.item === 'field').map((i) => (i as { style_name: string }).style_name)).toEqual(['Large', 'Large', 'Large']);
    store.fitEveryField();
    // A memo is only ever made taller.
    expect(store.items.map((i) => i.at.h)).toEqual([7, 18, 7, 4, 5]);
  });

  it('restyling leaves the unsaved state as it was', () => {
    const store = new FormsStore();
    store.table = customers;
    store.form = card('Card');
    store.dirty = false;
    store.restyled('Big', 'Large');
    expect(store.dirty).toBe(false);
  });

  it('saves a new form without a former name, then renames it under its stored name', async () => {
    const stored: Form[] = [];
    const engine = engineWithForms(stored);
    const store = new FormsStore();
    await store.begin(customers);
    store.createFromFields('  Card ');
    expect(await store.save()).toBe(true);
    expect(engine.named('save_form')[0]!.args).toMatchObject({ table: 'customers', rename_from: null });
    expect(store.form?.name).toBe('Card');
    expect(store.openedAs).toBe('Card');
    expect(store.dirty).toBe(false);
    store.rename('Customer card');
    expect(await store.save()).toBe(true);
    expect(engine.named('save_form')[1]!.args).toMatchObject({ rename_from: 'Card' });
    expect(store.saved.map((s) => s.form.name)).toEqual(['Customer card']);
    expect(formsList.forTable('customers').map((s) => s.form.name)).toEqual(['Customer card']);
  });

  it('keeps a refused form open and unsaved, with the refusal', async () => {
    engineWithForms([card('Card')]);
    const store = new FormsStore();
    await store.begin(customers);
    store.create('Card');
    expect(await store.save()).toBe(false);
    expect(store.dirty).toBe(true);
    expect(store.form?.name).toBe('Card');
    expect(store.error).toMatchObject({ cause: { error: 'invalid' } });
  });

  it('deleting the open form closes it; deleting another keeps it', async () => {
    engineWithForms([card('Card'), card('List'), card('card')]);
    const store = new FormsStore();
    await store.begin(customers);
    expect(store.saved.map((s) => s.form.name)).toEqual(['Card', 'card', 'List']);
    store.open('Card');
    await store.deleteForm('List');
    expect(store.form?.name).toBe('Card');
    await store.deleteForm('Card');
    expect(store.form).toBeNull();
    expect(store.saved.map((s) => s.form.name)).toEqual(['card']);
  });
});

describe('what a host too old for a form cannot keep', () => {
  beforeEach(() => resetHost());
  const at = { x: 3, y: 2, w: 20, h: 6 };
  const button = (...steps: Step[]): Item => ({ item: 'button', label: 'Go', at, steps });
  const box = (several: boolean): Item => ({
    item: 'field',
    field: 'name',
    at,
    label: null,
    label_at: 'above',
    style_name: null,
    via: 'Lines',
    read_only: false,
    label_width: 'fit',
    several,
  });
  const withGrid: Step = { step: 'show_form', form: null, grid: 'Narrow' };
  const withApp: Step = { step: 'open_table', table: 'orders', form: null, find: null, app: 'Sales' };

  it.each([
    { case: 'a grid in a button step', items: [button(withGrid)], needs: ['ownGrids.olderHostButton'] },
    {
      case: 'a grid in a step held by an only-if',
      items: [button({ step: 'only_if', when: 'true', variable_step: withGrid })],
      needs: ['ownGrids.olderHostButton'],
    },
    { case: 'a box showing the first of several', items: [box(true)], needs: ['forms.related.olderHostSeveral'] },
    { case: 'a box through a join to one record', items: [box(false)], needs: [] },
    { case: 'an app in a button step', items: [button(withApp)], needs: ['browse172.appOlderHostButton'] },
    {
      case: 'all three',
      items: [button(withApp, withGrid), box(true)],
      needs: ['ownGrids.olderHostButton', 'forms.related.olderHostSeveral', 'browse172.appOlderHostButton'],
    },
    { case: 'a form with none of them', items: [button({ step: 'show_form', form: 'Card', grid: null })], needs: [] },
  ])('$case', ({ items, needs }) => {
    expect(olderHostNeedsOf({ ...card('Card'), items })).toEqual(needs);
  });

  it('shows what the refusing host cannot keep instead of the refusal, and the refusal when it names nothing', async () => {
    const older = { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
    fakeHost({
      list_forms: () => ({ response: 'forms', data: [] }),
      save_form: () => {
        throw older;
      },
    });
    const store = new FormsStore();
    await store.begin(customers);
    store.create('Card');
    store.form!.items = [button(withGrid)];
    expect(await store.save()).toBe(false);
    expect([store.olderHostNeeds, store.error]).toEqual([['ownGrids.olderHostButton'], null]);
    store.form!.items = [];
    expect(await store.save()).toBe(false);
    expect(store.olderHostNeeds).toEqual([]);
    expect(store.error).toMatchObject({ cause: { error: 'invalid' } });
  });
});

describe('the styles store', () => {
  beforeEach(() => resetHost());
  const big = { name: 'Big', size_pt: 24, bold: true, italic: false, align: 'left' as const, color: '#000000' };

  it('sorts in the language, digits as numbers, ties by code units', () => {
    const list = ['Title 10', 'title 2', 'Émphasis', 'Title 2'].map((name) => ({ style: { ...big, name }, ...times }));
    expect(sortStyles(list, 'en').map((s) => s.style.name)).toEqual(['Émphasis', 'Title 2', 'title 2', 'Title 10']);
  });

  it('makes, renames and deletes through the engine, loading the list after each', async () => {
    const saved = new Map<string, typeof big>();
    const engine = fakeHost({
      list_styles: () => ({ response: 'styles', data: [...saved.values()].map((style) => ({ style, ...times })) }),
      save_style: (args) => {
        const style = args.style as typeof big;
        if (args.rename_from) saved.delete(args.rename_from as string);
        saved.set(style.name, style);
        return { response: 'style', data: style };
      },
      delete_style: (args) => {
        if (args.name === 'Worn') throw { error: 'invalid', data: { message: 'in use', said: { key: 'style.inUse', params: {} } } };
        saved.delete(args.name as string);
        return { response: 'done' };
      },
    });
    const store = new StylesStore();
    await store.ensure();
    expect(store.loaded).toBe(true);
    expect(await store.save(big)).toBe(true);
    expect(store.byName.get('Big')?.size_pt).toBe(24);
    expect(await store.save({ ...big, name: 'Large' }, 'Big')).toBe(true);
    expect(engine.named('save_style')[1]!.args).toMatchObject({ rename_from: 'Big' });
    expect([...store.byName.keys()]).toEqual(['Large']);
    expect(await store.remove('Worn')).toBe(false);
    expect(store.error).toMatchObject({ cause: { error: 'invalid' } });
    expect(store.busy).toBe(false);
    expect(await store.remove('Large')).toBe(true);
    expect(store.saved).toEqual([]);
    expect(engine.named('list_styles')).toHaveLength(4);
  });
});

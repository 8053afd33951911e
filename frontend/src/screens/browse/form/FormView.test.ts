// The form view against a fake engine: highlights on its boxes, worked-out fields worked out afresh, help beside a lock notice, the copy-link note, the fill question, and the version a box opened before somebody else saved keeps.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { fakeHost, resetHost, type Answers } from '../../../testing/fakeHost';
import { afterEach, describe, expect, it } from 'vitest';
import type { Command, Notice, Related, Value } from '../../../wire/protocol';
import { panels } from '../../../app/panels.svelte';
import { app } from '../../../app/appStore.svelte';
import type { Form, SavedStyle } from '../../../wire/generated/commands';
import { schema } from '../../../app/schema.svelte';
import { relationships } from '../../../app/relationships.svelte';
import { navigation } from '../../../app/window/navigation.svelte';
import FormView from './FormView.svelte';
import DataGrid from '../grid/DataGrid.svelte';
import FillQuestion from './FillQuestion.svelte';
import { grid } from '../store/grid.svelte';
import { pressing } from '../../macros/pressing.svelte';
import { variables } from '../../../app/variables.svelte';
import { links } from '../../links/links.svelte';
import { styles } from '../../forms/styles.svelte';
import { audit, tableDef } from '../../../testing/records';

const n = (value: number): Value => ({ type: 'integer', value });

const stock = tableDef({
  ident: 'stock',
  display_name: 'Stock',
  fields: [
    { ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' }, formatting: [{ when: '[Qty] < 5', style: 'Low' }] },
    { ident: 'twice', display_name: 'Twice', field_type: { kind: 'integer' }, calculated: true, formula: '[Qty] * 2' },
  ],
});

/** A fake engine holding two records, 2 and 9 in stock; `list_styles` answers only when styles are given. */
function engine(savedStyles: SavedStyle[] | null): Command[] {
  const answers: Answers = {
    describe_table: () => ({ response: 'table', data: tableDef(stock) }),
    query_rows: () => ({
      response: 'rows',
      data: {
        columns: ['qty', 'twice'],
        rows: [1, 2].map((id) => ({ id, version: 1, values: [n(id === 1 ? 2 : 9), n(id === 1 ? 4 : 18)], audit: audit({}) })),
        offset: 0,
        total: 2,
        table_total: 2,
      },
    }),
    list_relationships: () => ({ response: 'relationships', data: [] }),
    lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
    unlock_record: () => ({ response: 'done' }),
    ...(savedStyles ? { list_styles: () => ({ response: 'styles', data: savedStyles }) } : {}),
  };
  const { sent } = fakeHost(answers);
  return sent;
}

async function shown(savedStyles: SavedStyle[] | null): Promise<Command[]> {
  const sent = engine(savedStyles);
  navigation.openTable('stock');
  await grid.open('stock');
  render(FormView, { editable: true });
  await screen.findByRole('button', { name: /^Qty: 2/ });
  return sent;
}

const boxOf = (ident: string) => document.querySelector<HTMLElement>(`[data-form-field="${ident}"]`)!;

afterEach(() => {
  grid.forget();
  links.forget();
  styles.forget();
  schema.reset();
  navigation.reset();
  resetHost();
});

describe('the form view', () => {
  it('wears the style of a highlight that holds, and drops it on a record where it does not', async () => {
    const sent = await shown([
      { style: { name: 'Low', size_pt: 0, bold: true, italic: true, align: 'left', color: '#b91c1c' }, created_at: '', updated_at: '' },
    ]);
    await waitFor(() => expect(boxOf('qty').style.color).toBe('rgb(185, 28, 28)'));
    expect(boxOf('qty').style.fontWeight).toBe('600');
    expect(boxOf('qty').style.fontStyle).toBe('italic');
    await grid.place.nextRecord();
    await screen.findByRole('button', { name: /^Qty: 9/ });
    await waitFor(() => expect(boxOf('qty').style.color).toBe(''));
    expect(sent.filter((c) => c.command === 'list_styles')).toHaveLength(1);
  });

  it('moves on with Ctrl+Down with the focus in the same box, and holds the move while a box’s text cannot be kept', async () => {
    await shown(null);
    await fireEvent.click(screen.getByRole('button', { name: /^Qty: 2/ }));
    const box = await screen.findByRole('textbox', { name: 'Qty' });
    await fireEvent.input(box, { target: { value: '2x' } });
    await fireEvent.keyDown(box, { key: 'ArrowDown', ctrlKey: true });
    await waitFor(() => expect(document.activeElement).toBe(box));
    expect(grid.place.formIndex).toBe(0);
    expect(box).toHaveValue('2x');
    await fireEvent.input(box, { target: { value: '3' } });
    await fireEvent.keyDown(box, { key: 'ArrowDown', ctrlKey: true });
    await waitFor(() => expect(grid.place.formIndex).toBe(1));
    await waitFor(() => expect(document.activeElement).toHaveAttribute('aria-label', 'Qty: 9'));
    expect(grid.session.pending[1]?.values).toEqual({ qty: n(3) });
  });

  it('offers no box for typing on a record the person has no right to change', async () => {
    fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef({ ...stock, rights: { create: true, update: false, delete: false } }) }),
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['qty', 'twice'], rows: [{ id: 1, version: 1, values: [n(2), n(4)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_relationships: () => ({ response: 'relationships', data: [] }),
    });
    navigation.openTable('stock');
    await grid.open('stock');
    render(FormView, { editable: true });
    await waitFor(() => expect(boxOf('qty')).toHaveTextContent('2'));
    expect(screen.queryByRole('button', { name: /^Qty:/ })).toBeNull();
  });

  it('shows a record without highlights when the styles cannot be read', async () => {
    await shown(null);
    await waitFor(() => expect(boxOf('qty')).toBeTruthy());
    expect(boxOf('qty').style.color).toBe('');
  });

  it('works a worked-out field out afresh from a changed field, and from the starting values of a new record', async () => {
    await shown(null);
    const twice = () => boxOf('twice').textContent?.trim();
    expect(twice()).toBe('4');
    grid.edit(1, 'qty', n(30));
    await waitFor(() => expect(twice()).toBe('60'));
    grid.addDraft();
    await grid.place.showRecord(2);
    await screen.findByRole('button', { name: 'Qty: —' });
    expect(twice()).toBe('—');
    grid.session.editDraft(grid.session.drafts[0]!.key, 'qty', n(7));
    await waitFor(() => expect(twice()).toBe('14'));
  });

  it('offers help beside the notice that somebody else is editing the record', async () => {
    await shown(null);
    grid.marks.markBusy(1, 'Ann');
    const notice = await screen.findByText(/Ann is editing this record\./);
    expect(within(notice).getByRole('button', { name: /help/i })).toBeInTheDocument();
  });

  it('tells once, in the browse screen, that somebody else is editing the record shown', async () => {
    engine(null);
    navigation.openTable('stock');
    await grid.open('stock');
    await grid.place.showForm(true);
    render(DataGrid);
    await screen.findByRole('button', { name: /^Qty: 2/ });
    grid.marks.markBusy(1, 'Ann');
    await screen.findByText(/Ann is editing this record\./);
    expect(screen.getAllByText(/Ann is editing this record\./)).toHaveLength(1);
  });

  it('says why a link could not be copied, until dismissed', async () => {
    await shown(null);
    await fireEvent.click(screen.getByRole('button', { name: 'Copy link' }));
    const problem = await screen.findByRole('alert');
    expect(problem).toHaveTextContent(/There is no link to copy yet/);
    await fireEvent.click(within(problem).getByRole('button', { name: 'Dismiss' }));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
  });
});

describe('the fill question', () => {
  const asking = (again: boolean) => ({
    filling: { field: 'Price', count: 1, again, answer: () => undefined },
    answers: [] as boolean[],
    answer(answer: boolean) {
      this.answers.push(answer);
    },
  });

  it.each([
    ['sets the field', 'Set the field', true],
    ['cancels', 'Cancel', false],
  ])('%s with its button', async (_, button, answer) => {
    const store = asking(false);
    render(FillQuestion, { store });
    expect(screen.getByRole('dialog')).toHaveTextContent('Set “Price” on the 1 record found?');
    expect(screen.queryByText(/you are asked again/)).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: button }));
    expect(store.answers).toEqual([answer]);
  });

  it('says when it asks again, and Escape answers no', async () => {
    const store = asking(true);
    render(FillQuestion, { store });
    expect(screen.getByRole('alert')).toHaveTextContent('The records found changed while you were deciding');
    await fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(store.answers).toEqual([false]);
  });

  it('is not shown while nothing is asked', () => {
    render(FillQuestion, { store: { filling: null, answer: () => undefined } });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('a form that reads fields through a relationship', () => {
  const customers = tableDef({
    ident: 'customers',
    display_name: 'Customers',
    fields: [{ ident: 'name', display_name: 'Name', field_type: { kind: 'text' } }],
  });
  const suppliedBy: Related = {
    name: 'Supplied by',
    from: { table: 'stock', fields: ['qty'] },
    to: { table: 'customers', fields: ['_id'] },
    from_table_name: 'Stock',
    to_table_name: 'Customers',
    from_field_names: ['Qty'],
    to_field_names: ['Record number'],
    to_many: 'one',
    from_many: 'several',
  };
  const at = { x: 2, y: 1, w: 30, h: 2 };
  const form = {
    name: 'Card',
    table: 'stock',
    items: [
      { item: 'field', field: 'qty', at },
      { item: 'field', field: 'name', via: 'Supplied by', at: { ...at, y: 4 } },
      { item: 'field', field: 'name', via: 'Supplied by', at: { ...at, y: 7 }, label: 'Again' },
      { item: 'field', field: 'name', via: 'Gone', at: { ...at, y: 10 } },
    ],
  } as unknown as Form;

  afterEach(() => relationships.reset());

  it("shows the first related record's value, reads the far table once, and says so in place of a field read through a relationship that is gone", async () => {
    relationships.reset();
    const { sent } = fakeHost({
      describe_table: ({ table }) => ({ response: 'table', data: table === 'customers' ? customers : tableDef(stock) }),
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['qty', 'twice'], rows: [{ id: 1, version: 1, values: [n(2), n(4)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_relationships: () => ({ response: 'relationships', data: [suppliedBy] }),
      related_rows: () => ({
        response: 'rows',
        data: {
          columns: ['name'],
          rows: [{ id: 9, version: 1, values: [{ type: 'text', value: 'Ann Archer' }], audit: audit({}) }],
          offset: 0,
          total: 1,
          table_total: 1,
        },
      }),
      list_variables: () => ({ response: 'variables', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    navigation.openTable('stock');
    await grid.open('stock');
    render(FormView, { editable: true, form });
    await waitFor(() => expect(document.querySelectorAll('[data-form-field="name"]')).toHaveLength(2));
    await waitFor(() => expect(document.querySelector('[data-form-field="name"]')?.textContent).toContain('Ann Archer'));
    expect(sent.filter((c) => c.command === 'describe_table' && c.args.table === 'customers')).toHaveLength(1);
    expect(await screen.findByText('The join “Gone”, or its field, is not there any more.')).toHaveAttribute(
      'title',
      'The join “Gone”, or its field, is not there any more.',
    );
  });

  it('puts the cursor a step asks for in the field of this table, not in a related field of the same ident', async () => {
    relationships.reset();
    const suppliers = tableDef({
      ident: 'customers',
      display_name: 'Customers',
      fields: [{ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } }],
    });
    fakeHost({
      describe_table: ({ table }) => ({ response: 'table', data: table === 'customers' ? suppliers : tableDef(stock) }),
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['qty', 'twice'], rows: [{ id: 1, version: 1, values: [n(2), n(4)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_relationships: () => ({ response: 'relationships', data: [suppliedBy] }),
      related_rows: () => ({
        response: 'rows',
        data: { columns: ['qty'], rows: [{ id: 9, version: 1, values: [n(70)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_variables: () => ({ response: 'variables', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    navigation.openTable('stock');
    await grid.open('stock');
    const related = {
      name: 'Card',
      table: 'stock',
      items: [
        { item: 'field', field: 'qty', via: 'Supplied by', at },
        { item: 'field', field: 'qty', at: { ...at, y: 4 } },
      ],
    };
    render(FormView, { editable: true, form: related as unknown as Form });
    await waitFor(() => expect(document.querySelectorAll('[data-form-field="qty"]')).toHaveLength(2));
    await waitFor(() => expect(document.querySelector('[data-form-via]')?.textContent).toContain('70'));
    pressing.focusField('qty');
    await waitFor(() => expect(document.activeElement?.closest('[data-form-field="qty"]')).not.toBeNull());
    expect(document.activeElement?.closest('[data-form-via]')).toBeNull();
  });

  it('says what a variable box is, to the eye and to a screen reader, and marks one whose variable is gone', async () => {
    variables.reset();
    fakeHost({
      describe_table: () => ({ response: 'table', data: tableDef(stock) }),
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['qty', 'twice'], rows: [{ id: 1, version: 1, values: [n(2), n(4)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_relationships: () => ({ response: 'relationships', data: [] }),
      list_variables: () => ({ response: 'variables', data: [{ ident: '_var_wanted', name: 'Wanted', field_type: { kind: 'integer' } }] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    navigation.openTable('stock');
    await grid.open('stock');
    const withVariables = {
      name: 'Card',
      table: 'stock',
      items: [
        { item: 'text', text: '', at, style: 'normal', variable: { ident: '_var_wanted', label: null, label_at: 'above', label_width: 'fit' } },
        { item: 'text', text: '', at: { ...at, y: 4 }, style: 'normal', variable: { ident: '_var_gone', label: null, label_at: 'above', label_width: 'fit' } },
      ],
    };
    render(FormView, { editable: true, form: withVariables as unknown as Form });
    const words = 'A variable: your own value, the same on every record. It is not saved in the record.';
    const box = await screen.findByRole('group', { description: words });
    expect(box).toHaveAttribute('title', words);
    expect(box.querySelector('[data-form-field="_var_wanted"]')).not.toBeNull();
    expect((await screen.findAllByText('A deleted variable')).length).toBeGreaterThan(0);
  });

  const orders = tableDef({ ident: 'orders', display_name: 'Orders', fields: [{ ident: 'item', display_name: 'Item', field_type: { kind: 'text' } }] });
  const ordersOf: Related = {
    name: 'Orders',
    from: { table: 'stock', fields: ['qty'] },
    to: { table: 'orders', fields: ['amount'] },
    from_table_name: 'Stock',
    to_table_name: 'Orders',
    from_field_names: ['Qty'],
    to_field_names: ['Amount'],
    to_many: 'several',
    from_many: 'one',
  };

  /** A record of Stock with a related customer and three related orders; `maintenance` names who holds the database. */
  function relatedEngine(): Command[] {
    relationships.reset();
    const { sent } = fakeHost({
      describe_table: ({ table }) => ({ response: 'table', data: table === 'customers' ? customers : table === 'orders' ? orders : tableDef(stock) }),
      query_rows: () => ({
        response: 'rows',
        data: { columns: ['qty', 'twice'], rows: [{ id: 1, version: 1, values: [n(2), n(4)], audit: audit({}) }], offset: 0, total: 1, table_total: 1 },
      }),
      list_relationships: () => ({ response: 'relationships', data: [suppliedBy, ordersOf] }),
      related_rows: ({ relationship }) =>
        relationship === 'Orders'
          ? {
              response: 'rows',
              data: {
                columns: ['item'],
                rows: [{ id: 4, version: 1, values: [{ type: 'text', value: 'Tea' }], audit: audit({}) }],
                offset: 0,
                total: 3,
                table_total: 3,
              },
            }
          : {
              response: 'rows',
              data: {
                columns: ['name'],
                rows: [{ id: 9, version: 1, values: [{ type: 'text', value: 'Ann Archer' }], audit: audit({}) }],
                offset: 0,
                total: 1,
                table_total: 1,
              },
            },
      list_variables: () => ({ response: 'variables', data: [] }),
      list_macros: () => ({ response: 'macros', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    return sent;
  }

  const laidOut = {
    name: 'Sheet',
    table: 'stock',
    items: [
      { item: 'field', field: 'qty', at, read_only: true },
      { item: 'field', field: 'name', via: 'Supplied by', at: { ...at, y: 4 } },
      { item: 'field', field: 'item', via: 'Orders', at: { ...at, y: 7 } },
      { item: 'field', field: 'colour', at: { ...at, y: 10 } },
      { item: 'button', label: 'Delete', steps: [{ step: 'delete_record' }], at: { ...at, y: 13 } },
      { item: 'button', label: 'Onward', steps: [{ step: 'go_to_record', which: 'next' }], at: { ...at, y: 16 } },
    ],
  } as unknown as Form;

  async function showLaidOut(): Promise<Command[]> {
    const sent = relatedEngine();
    navigation.openTable('stock');
    await grid.open('stock');
    render(FormView, { editable: true, form: laidOut });
    await screen.findByText('Ann Archer');
    return sent;
  }

  const relatedReads = (sent: Command[]) => sent.filter((c) => c.command === 'related_rows').length;

  it('says why each box is locked, offers all the related records when there are several, and marks a field that is gone', async () => {
    await showLaidOut();
    expect(screen.getByRole('img', { name: 'From Customers, through “Supplied by”. Change it on a form of Customers.' })).toBeInTheDocument();
    expect(screen.getByRole('img', { name: 'Read only on this form. Another form, or a button, can change it.' })).toBeInTheDocument();
    expect(await screen.findByRole('button', { name: 'first of 3: show all 3 records in Orders' })).toHaveTextContent('first of 3');
    // One related customer: no button to show them all.
    expect(screen.getAllByRole('button', { name: /^first of/ })).toHaveLength(1);
    expect(screen.getByText('This field is no longer in the table.')).toBeInTheDocument();
  });

  it('waits for a save while a join field is changed or a new record is shown', async () => {
    await showLaidOut();
    grid.edit(1, 'qty', n(3));
    await waitFor(() => expect(screen.getAllByText('Shown when this record is saved')).toHaveLength(2));
    grid.session.discard();
    await screen.findByText('Ann Archer');
    grid.addDraft();
    await grid.place.showRecord(1);
    await waitFor(() => expect(screen.getAllByText('Shown when this record is saved')).toHaveLength(2));
  });

  it('reads the related values again when others change a reached table, and not for a table it does not reach', async () => {
    const sent = await showLaidOut();
    await waitFor(() => expect(relatedReads(sent)).toBe(2));
    panels.noticed({ notice: 'row_changed', table: 'elsewhere', id: 1, version: 2 } as Notice);
    panels.noticed({ notice: 'row_changed', table: 'orders', id: 4, version: 2 } as Notice);
    await waitFor(() => expect(relatedReads(sent)).toBe(4));
  });

  it('keeps a button that changes records disabled while the database is closed for maintenance, but not one that only moves', async () => {
    await showLaidOut();
    expect(screen.getByRole('button', { name: 'Delete' })).toBeEnabled();
    app.maintenanceBy = 'Bo';
    try {
      await waitFor(() => expect(screen.getByRole('button', { name: 'Delete' })).toBeDisabled());
      expect(screen.getByRole('button', { name: 'Onward' })).toBeEnabled();
    } finally {
      app.maintenanceBy = null;
    }
  });
});

describe('a box opened before somebody else saved the record', () => {
  // Clara's save of the record lands while the box is open here, before the first key; the form takes it in.
  it.each([
    { meanwhile: 'the same field', theirs: [n(3), n(1)], version: 1 },
    { meanwhile: 'another field', theirs: [n(2), n(5)], version: 2 },
  ])('keeps the typed value on version $version when Clara saved $meanwhile', async ({ theirs, version }) => {
    const counted = tableDef({
      ident: 'stock',
      display_name: 'Stock',
      fields: [
        { ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } },
        { ident: 'shelf', display_name: 'Shelf', field_type: { kind: 'integer' } },
      ],
    });
    let stored = { id: 1, version: 1, values: [n(2), n(1)], audit: audit({ updated_by: 'Ann' }) };
    fakeHost({
      describe_table: () => ({ response: 'table', data: counted }),
      query_rows: () => ({ response: 'rows', data: { columns: ['qty', 'shelf'], rows: [stored], offset: 0, total: 1, table_total: 1 } }),
      list_relationships: () => ({ response: 'relationships', data: [] }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
    });
    navigation.openTable('stock');
    await grid.open('stock');
    render(FormView, { editable: true });
    await fireEvent.click(await screen.findByRole('button', { name: /^Qty: 2/ }));
    const box = within(boxOf('qty')).getByRole('textbox');
    stored = { id: 1, version: 2, values: theirs, audit: audit({ updated_by: 'Clara Clerk' }) };
    await grid.paging.read();
    await fireEvent.input(box, { target: { value: '7' } });
    await fireEvent.keyDown(box, { key: 'Enter' });
    expect(grid.session.pending[1]).toEqual({ version, values: { qty: n(7) } });
  });
});

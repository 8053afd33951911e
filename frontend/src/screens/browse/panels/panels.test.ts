import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { fakeHost, giveServices, resetHost } from '../../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FieldDef, HistoryEntry, Response, Row, TableDef, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import GridCell from '../cells/GridCell.svelte';
import HistoryPanel from './HistoryPanel.svelte';
import RelatedPanel from './RelatedPanel.svelte';
import PanelRowNotes from './PanelRowNotes.svelte';
import StrandedDialog from '../StrandedDialog.svelte';
import { grid } from '../store/grid.svelte';
import { panels } from '../../../app/panels.svelte';
import { connection } from '../../../app/connection.svelte';
import { audit, fieldDef, row, rowPage, tableDef } from '../../../testing/records';

type Handler = (args: Record<string, unknown>) => Response | Promise<Response>;

function fakeEngine(handlers: Record<string, Handler>) {
  const { sent } = fakeHost(handlers);
  return sent;
}

const text = (value: string): Value => ({ type: 'text', value });
const orders = tableDef({
  ident: 'orders',
  display_name: 'Orders',
  fields: [
    { ident: 'what', display_name: 'What', field_type: { kind: 'text' } },
    { ident: 'person', display_name: 'Person', field_type: { kind: 'integer' } },
  ],
});
const people = tableDef({ ident: 'people', display_name: 'People', fields: [{ ident: 'order', display_name: 'Order', field_type: { kind: 'integer' } }] });
/** The engine's definitions: the form's table's, and the far table's as given. */
const describes =
  (far: TableDef): Handler =>
  (a) => ({ response: 'table', data: a.table === 'people' ? people : far });
const record: Row = row({ id: 7, version: 1, values: [] });
const joins = [{ name: 'orders of', from: { table: 'people', fields: ['_id'] }, to: { table: 'orders', fields: ['person'] } }];

beforeEach(() => schema.reset());
afterEach(() => {
  resetHost();
  panels.forget();
});

describe('RelatedPanel', () => {
  it('shows the engine refusing to read related records as a failure, not as an empty list', async () => {
    const sent = fakeEngine({ describe_table: describes(orders) });
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, which: '#0' });
    expect(await screen.findByRole('alert')).toHaveTextContent('not available in this version of the engine yet');
    expect(screen.queryByText(/No Orders records/)).toBeNull();
    expect(sent.find((c) => c.command === 'related_rows')!.args).toEqual({ relationship: 'orders of', table: 'people', id: 7, sort: [], offset: 0, limit: 50 });
  });

  it('lists the related records with their count', async () => {
    fakeEngine({
      describe_table: describes(orders),
      related_rows: () => ({
        response: 'rows',
        data: rowPage({ columns: ['what'], rows: [{ id: 1, version: 1, values: [text('Tea')] }], offset: 0, total: 1, table_total: 9 }),
      }),
    });
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, which: '#0' });
    expect(await screen.findByText('Tea')).toBeInTheDocument();
    expect(screen.getByText('1 record')).toBeInTheDocument();
  });

  it('says so when the relationship is gone', () => {
    fakeEngine({});
    render(RelatedPanel, { relationship: 'lost', relationships: joins, table: 'people', record, which: '#0' });
    expect(screen.getByRole('alert')).toHaveTextContent('There is no relationship called “lost” any more.');
  });
});

// A clerk's role hides Salary on Staff; pay bands are joined on it. The engine refuses a read through a hidden
// field, so the panel asks for none and tells why; the owner, who sees Salary, has the bands listed.
describe('RelatedPanel joined on a field the role may hide', () => {
  const name = { ident: 'name', display_name: 'Name', field_type: { kind: 'text' as const } };
  const salary = { ident: 'salary', display_name: 'Salary', field_type: { kind: 'integer' as const } };
  const pay = { ident: 'pay', display_name: 'Pay', field_type: { kind: 'integer' as const } };
  const band = { ident: 'band', display_name: 'Band', field_type: { kind: 'text' as const } };
  const bySalary = [
    {
      name: 'band',
      from: { table: 'staff', fields: ['salary'] },
      to: { table: 'bands', fields: ['pay'] },
      from_field_names: ['Salary'],
      to_field_names: ['Pay'],
    },
  ];
  const bo = row({ id: 3, version: 1, values: [] });
  const seen = (staff: unknown[], bands: unknown[]) => ({
    staff: tableDef({ ident: 'staff', display_name: 'Staff', fields: staff as FieldDef[] }),
    bands: tableDef({ ident: 'bands', display_name: 'Pay bands', fields: bands as FieldDef[] }),
  });
  const listed = (): Response => ({
    response: 'rows',
    data: rowPage({
      columns: ['pay', 'band'],
      rows: [{ id: 1, version: 1, values: [{ type: 'integer', value: 3000 }, text('B2')] }],
      offset: 0,
      total: 1,
      table_total: 1,
    }),
  });
  let sight = seen([name, salary], [pay, band]);
  const engine = () => fakeEngine({ describe_table: (a) => ({ response: 'table', data: sight[a.table as 'staff' | 'bands'] }), related_rows: listed });

  it.each([
    {
      who: 'a clerk whose role hides the record’s Salary',
      staff: [name],
      bands: [pay, band],
      says: 'Pay bands records cannot be added here, because your role does not show this record’s Salary.',
    },
    {
      who: 'a clerk whose role hides the bands’ Pay',
      staff: [name, salary],
      bands: [band],
      says: '“Pay” in Pay bands is hidden from your role, so new records cannot be filled in from here.',
    },
    { who: 'the owner, who sees both', staff: [name, salary], bands: [pay, band], says: null },
  ])('$who', async ({ staff, bands, says }) => {
    sight = seen(staff, bands);
    const sent = engine();
    const { container } = render(RelatedPanel, { relationship: 'band', relationships: bySalary, table: 'staff', record: bo, editable: true, which: 'Entry#0' });
    const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
    if (says === null) {
      expect(await within(panel).findByText('B2')).toBeInTheDocument();
      expect(within(panel).getByText('1 record')).toBeInTheDocument();
      expect(panel.querySelector('[data-join-hidden]')).toBeNull();
      expect(sent.filter((c) => c.command === 'related_rows')).toHaveLength(1);
      return;
    }
    await waitFor(() => expect(panel.querySelector('[data-join-hidden]')).toHaveTextContent(says));
    // The explanation alone: no refusal, no count, no rows, and the reason said once.
    expect(within(panel).queryByRole('alert')).toBeNull();
    expect(within(panel).queryByText(/^\d+ records?$|^No Pay bands/)).toBeNull();
    expect(panel.querySelectorAll('[data-no-new]')).toHaveLength(1);
    expect(sent.filter((c) => c.command === 'related_rows')).toEqual([]);
  });

  it('takes the bands away when the role comes to hide Salary, and lists them again once it shows it', async () => {
    sight = seen([name, salary], [pay, band]);
    const sent = engine();
    const { container } = render(RelatedPanel, { relationship: 'band', relationships: bySalary, table: 'staff', record: bo, which: '#0' });
    const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
    await within(panel).findByText('B2');
    sight = seen([name], [pay, band]);
    schema.reset();
    await panels.rereadAll();
    await waitFor(() => expect(panel.querySelector('[data-join-hidden]')).not.toBeNull());
    expect(within(panel).queryByText('B2')).toBeNull();
    expect(sent.filter((c) => c.command === 'related_rows')).toHaveLength(1);
    sight = seen([name, salary], [pay, band]);
    schema.reset();
    await panels.rereadAll();
    expect(await within(panel).findByText('B2')).toBeInTheDocument();
    expect(panel.querySelector('[data-join-hidden]')).toBeNull();
  });
});

describe('RelatedPanel typing', () => {
  const tea = { id: 1, version: 3, values: [text('Tea')], audit: audit({ updated_by: 'Cy' }) };
  const listed = () => ({ response: 'rows' as const, data: { columns: ['what'], rows: [tea], offset: 0, total: 1, table_total: 1 } });
  const base = (commit: Handler, def: TableDef = orders) =>
    fakeEngine({
      describe_table: describes(def),
      related_rows: listed,
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
      commit_edit: commit,
    });

  async function typeInto(panel: HTMLElement, from: string, to: string) {
    const cell = within(panel).getByRole('button', { name: `What: ${from}` });
    await fireEvent.focusIn(cell);
    await fireEvent.click(cell);
    const box = within(panel).getByRole('textbox');
    await fireEvent.input(box, { target: { value: to } });
    await fireEvent.keyDown(box, { key: 'Enter' });
  }

  it('saves a typed row on its own once the focus leaves the panel, and says so', async () => {
    const sent = base(() => ({ response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } }));
    const { container } = render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    await screen.findByText('Tea');
    const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
    await typeInto(panel, 'Tea', 'Coffee');
    expect(panels.count).toBe(1);
    await fireEvent.blur(panel, { relatedTarget: null });
    await waitFor(() => expect(sent.filter((c) => c.command === 'commit_edit')).toHaveLength(1));
    expect(sent.find((c) => c.command === 'commit_edit')!.args).toEqual({
      table: 'orders',
      edits: [{ edit: 'update', id: 1, version: 3, values: { what: text('Coffee') } }],
    });
    await waitFor(() => expect(panel.querySelector('[aria-live]')).toHaveTextContent('“Coffee” saved in Orders.'));
    expect(panels.count).toBe(0);
  });

  it('offers keep mine or take theirs for a row somebody changed meanwhile; take theirs drops the typing', async () => {
    base(() => Promise.reject({ error: 'stale', data: { table: 'orders', rows: [1] } }));
    const { container } = render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    await screen.findByText('Tea');
    const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
    await typeInto(panel, 'Tea', 'Coffee');
    await fireEvent.blur(panel, { relatedTarget: null });
    expect(await within(panel).findByText('Cy changed this record after you started typing. Keep yours, or take theirs?')).toBeInTheDocument();
    // Both answers, as the grid and the form show them.
    const answers = panel.querySelector<HTMLElement>('[data-panel-answers]')!;
    expect(within(answers).getByRole('row', { name: 'What Coffee Tea' })).toBeInTheDocument();
    await fireEvent.click(within(panel).getByRole('button', { name: 'Take theirs' }));
    expect(panels.count).toBe(0);
    expect(within(panel).getByText('Tea')).toBeInTheDocument();
  });

  // Cy saves the record while its cell is open in the panel: the panel reads it again before the typed value lands.
  it.each([
    { meanwhile: 'the same field', theirs: { what: 'Tea with milk', amount: 2 }, version: 3, told: true },
    { meanwhile: 'another field', theirs: { what: 'Tea', amount: 5 }, version: 4, told: false },
  ])('a value typed while somebody else saved $meanwhile goes onto the version its text was read at', async ({ theirs, version, told }) => {
    const whole = (value: number): Value => ({ type: 'integer', value });
    const withAmount = tableDef({ ...orders, fields: [...orders.fields, { ident: 'amount', display_name: 'Amount', field_type: { kind: 'integer' } }] });
    let stored = { id: 1, version: 3, values: [text('Tea'), whole(2)], audit: audit({ updated_by: 'Ann' }) };
    const sent = fakeEngine({
      describe_table: describes(withAmount),
      related_rows: () => ({ response: 'rows', data: { columns: ['what', 'amount'], rows: [stored], offset: 0, total: 1, table_total: 1 } }),
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      unlock_record: () => ({ response: 'done' }),
      commit_edit: (a) => {
        const [edit] = a.edits as { version: number }[];
        if (edit!.version !== stored.version) return Promise.reject({ error: 'stale', data: { table: 'orders', rows: [1] } });
        return { response: 'committed', data: { inserted: [], updated: 1, deleted: 0 } };
      },
    });
    const { container } = render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    await screen.findByText('Tea');
    const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
    const cell = within(panel).getByRole('button', { name: 'What: Tea' });
    await fireEvent.focusIn(cell);
    await fireEvent.click(cell);
    const box = within(panel).getByRole('textbox');
    stored = { id: 1, version: 4, values: [text(theirs.what), whole(theirs.amount)], audit: audit({ updated_by: 'Cy' }) };
    panels.noticed({ notice: 'row_changed', table: 'orders', id: 1 });
    await waitFor(() => expect(sent.filter((c) => c.command === 'related_rows')).toHaveLength(2));
    await fireEvent.input(box, { target: { value: 'Tea with lemon' } });
    await fireEvent.keyDown(box, { key: 'Enter' });
    await fireEvent.blur(panel, { relatedTarget: null });
    await waitFor(() => expect(sent.filter((c) => c.command === 'commit_edit')).toHaveLength(1));
    expect(sent.find((c) => c.command === 'commit_edit')!.args).toEqual({
      table: 'orders',
      edits: [{ edit: 'update', id: 1, version, values: { what: text('Tea with lemon') } }],
    });
    if (told) {
      expect(await within(panel).findByText('Cy changed this record after you started typing. Keep yours, or take theirs?')).toBeInTheDocument();
      expect(within(panel).getByRole('row', { name: 'What Tea with lemon Tea with milk' })).toBeInTheDocument();
      expect(panels.count).toBe(1);
    } else await waitFor(() => expect(panels.count).toBe(0));
  });

  it('keeps the note of a refused row in the panel it was typed in', async () => {
    base(() => Promise.reject({ error: 'invalid', data: { message: 'What may not be Coffee', said: null, at: 0 } }));
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#1' });
    await waitFor(() => expect(screen.getAllByText('Tea')).toHaveLength(2));
    const [first, second] = [...document.querySelectorAll<HTMLElement>('[data-related-panel]')];
    await typeInto(first!, 'Tea', 'Coffee');
    await fireEvent.blur(first!, { relatedTarget: null });
    expect(await within(first!).findByText('Correct it and leave the row to save it again, or press Esc to undo this row.')).toBeInTheDocument();
    expect(within(second!).queryByText(/Correct it/)).toBeNull();
  });

  it('asks before deleting a related record and offers the grid to put it back', async () => {
    const sent = base(() => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 1 } }));
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    await screen.findByText('Tea');
    await fireEvent.click(screen.getByRole('button', { name: 'Delete “Tea” from Orders' }));
    expect(screen.getByText('Delete “Tea” from Orders? It can be put back for a moment afterwards.')).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() =>
      expect(sent.find((c) => c.command === 'commit_edit')!.args).toEqual({ table: 'orders', edits: [{ edit: 'delete', id: 1, version: 3 }] }),
    );
  });

  it('on a new record not yet saved, entering the new row saves the record first and then asks for the new row', async () => {
    base(() => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }), orders);
    const save = vi.spyOn(grid.session, 'save').mockResolvedValue(true);
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record: null, draft: true, editable: true, which: 'Entry#0' });
    const newRow = await screen.findByRole('row', { name: 'New record in Orders: type into it to add one' });
    await fireEvent.focusIn(newRow);
    await waitFor(() => expect(save).toHaveBeenCalled());
    expect(panels.focusNew).toBe('people|orders of');
    save.mockRestore();
  });

  it('says why the record was not saved when entering the new row of an unsaved record fails', async () => {
    base(() => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }), orders);
    const save = vi.spyOn(grid.session, 'save').mockResolvedValue(false);
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record: null, draft: true, editable: true, which: 'Entry#0' });
    const newRow = await screen.findByRole('row', { name: /New record in Orders/ });
    await fireEvent.focusIn(newRow);
    expect(await screen.findByText('This record has to be saved before anything can be added to it here.')).toBeInTheDocument();
    save.mockRestore();
  });

  describe('a new row typed as a person does', () => {
    const withAmount = tableDef({
      ...orders,
      fields: [orders.fields[0]!, { ident: 'amount', display_name: 'Amount', field_type: { kind: 'integer' } }, orders.fields[1]!],
    });
    const whole = (value: number): Value => ({ type: 'integer', value });

    async function shown() {
      const sent = base(() => ({ response: 'committed', data: { inserted: [5], updated: 0, deleted: 0 } }), withAmount);
      const { container } = render(RelatedPanel, {
        relationship: 'orders of',
        relationships: joins,
        table: 'people',
        record,
        editable: true,
        which: 'Entry#0',
      });
      const panel = container.querySelector<HTMLElement>('[data-related-panel]')!;
      const row = await within(panel).findByRole('row', { name: 'New record in Orders: type into it to add one' });
      const face = (name: string) => within(row).getByRole('button', { name: new RegExp(`^${name}:`) });
      const commits = () => sent.filter((c) => c.command === 'commit_edit').map((c) => c.args);
      /** Moves onto a cell as Tab does, the cell's face giving the focus up for a moment as its editor opens. */
      const tabOnto = async (name: string) => {
        face(name).focus();
        await fireEvent.blur(panel, { relatedTarget: null });
        const box = await within(row).findByRole('textbox', { name });
        await waitFor(() => expect(box).toHaveFocus());
        return box;
      };
      return { panel, row, face, commits, tabOnto };
    }

    const teaForTwelve = { table: 'orders', edits: [{ edit: 'insert', values: { person: whole(7), what: text('Tea'), amount: whole(12) } }] };

    it('keeps the row while its cells open and close, and sends it with every value when Tab leaves its end', async () => {
      const { panel, row, face, commits, tabOnto } = await shown();
      await fireEvent.input(await tabOnto('What'), { target: { value: 'Tea' } });
      const amount = await tabOnto('Amount');
      await fireEvent.input(amount, { target: { value: '12' } });
      await fireEvent.keyDown(amount, { key: 'Enter' });
      // Enter hands the focus back to the cell, which is not left, so nothing is saved yet.
      await waitFor(() => expect(face('Amount')).toHaveFocus());
      await new Promise((done) => setTimeout(done, 10));
      expect(commits()).toEqual([]);
      expect(within(row).queryByRole('textbox')).toBeNull();
      await fireEvent.keyDown(face('Amount'), { key: 'Tab' });
      await waitFor(() => expect(commits()).toEqual([teaForTwelve]));
      await waitFor(() => expect(panel.querySelector('[aria-live]')).toHaveTextContent('“Tea” added to Orders.'));
      // The blank new row has the focus and waits: the next letter typed starts the next record.
      const next = within(panel).getByRole('row', { name: /New record in Orders/ });
      const first = within(next).getByRole('button', { name: /^What:/ });
      await waitFor(() => expect(first).toHaveFocus());
      expect(within(next).queryByRole('textbox')).toBeNull();
      await fireEvent.keyDown(first, { key: 'C' });
      expect(await within(next).findByRole('textbox', { name: 'What' })).toHaveValue('C');
    });

    it('finishes the box being typed in when Tab leaves the row from it, so its value goes too', async () => {
      const { commits, tabOnto } = await shown();
      await fireEvent.input(await tabOnto('What'), { target: { value: 'Tea' } });
      const amount = await tabOnto('Amount');
      await fireEvent.input(amount, { target: { value: '12' } });
      await fireEvent.keyDown(amount, { key: 'Tab' });
      await waitFor(() => expect(commits()).toEqual([teaForTwelve]));
      expect(panels.count).toBe(0);
    });

    it('is saved when the focus leaves the panel from a box still open', async () => {
      const { commits, tabOnto } = await shown();
      await fireEvent.input(await tabOnto('What'), { target: { value: 'Tea' } });
      const amount = await tabOnto('Amount');
      await fireEvent.input(amount, { target: { value: '12' } });
      amount.blur();
      await waitFor(() => expect(commits()).toEqual([teaForTwelve]));
    });

    it('passes Tab on past the row when nothing was typed into it', async () => {
      const { row, commits, tabOnto } = await shown();
      const after = document.body.appendChild(document.createElement('button'));
      try {
        const amount = await tabOnto('Amount');
        await fireEvent.keyDown(amount, { key: 'Tab' });
        expect(after).toHaveFocus();
        expect(within(row).queryByRole('textbox')).toBeNull();
        expect(commits()).toEqual([]);
      } finally {
        after.remove();
      }
    });
  });

  it('closes the delete question on Esc, hands the focus back to the delete button, and leaves the key to nothing else', async () => {
    const sent = base(() => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 1 } }));
    render(RelatedPanel, { relationship: 'orders of', relationships: joins, table: 'people', record, editable: true, which: 'Entry#0' });
    await screen.findByText('Tea');
    const ask = screen.getByRole('button', { name: 'Delete “Tea” from Orders' });
    await fireEvent.click(ask);
    const esc = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    screen.getByRole('button', { name: 'Delete' }).dispatchEvent(esc);
    expect(esc.defaultPrevented).toBe(true);
    await waitFor(() => expect(screen.queryByText(/It can be put back for a moment afterwards/)).toBeNull());
    await waitFor(() => expect(ask).toHaveFocus());
    expect(sent.filter((c) => c.command === 'commit_edit')).toEqual([]);
  });

  it('offers no new row when the join uses the related record number, and says why', async () => {
    base(() => ({ response: 'committed', data: { inserted: [], updated: 0, deleted: 0 } }));
    const byNumber = [{ name: 'orders of', from: { table: 'people', fields: ['order'] }, to: { table: 'orders', fields: ['_id'] } }];
    render(RelatedPanel, { relationship: 'orders of', relationships: byNumber, table: 'people', record, editable: true, which: 'Entry#0' });
    expect(await screen.findByText(/Orders records are matched on their record number/)).toBeInTheDocument();
    expect(screen.queryByRole('row', { name: /New record in Orders/ })).toBeNull();
  });
});

describe('PanelRowNotes', () => {
  it('lists refused panel rows and the rows that landed although Discard was pressed', async () => {
    fakeEngine({
      lock_record: () => ({ response: 'lock', data: { yours: true, holder: 'Me' } }),
      commit_edit: () => Promise.reject({ error: 'invalid', data: { message: 'Too long', said: null, at: 0 } }),
    });
    const where = { near: 'people', relationship: 'orders of', parent: 7, far: 'orders' };
    panels.stage(where, { id: 1, version: 1, values: { what: text('Tea') } }, 'what', text('Coffee'), { name: 'Coffee' });
    await panels.save('people|orders of|7|1');
    panels.savedNotDiscarded = [{ name: 'Jam', far: 'orders' }];
    render(PanelRowNotes, { shows: 'refused' });
    render(PanelRowNotes, { shows: 'landed' });
    expect(screen.getByText('The line “Coffee” in orders was not saved: Too long')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Show it' })).toBeInTheDocument();
    expect(screen.getByText(/The line “Jam” in orders was already on its way/)).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText(/already on its way/)).toBeNull();
  });
});

describe('StrandedDialog', () => {
  afterEach(() => (grid.session.stranding = null));

  it('names each record a save would strand, by count, and goes back first', async () => {
    grid.session.stranding = {
      stranded: [
        { how: 'deleting', record: 'Ann', fields: [], count: 1, table: 'Orders' },
        { how: 'changing', record: 'Bo', fields: ['Code', 'Name'], count: 3, table: 'Orders' },
      ],
    };
    render(StrandedDialog);
    expect(screen.getByText('Deleting Ann leaves 1 record in Orders that matches nothing.')).toBeInTheDocument();
    expect(screen.getByText('Changing Code, Name on Bo leaves 3 records in Orders that match nothing.')).toBeInTheDocument();
    const buttons = screen.getAllByRole('button').map((b) => b.textContent?.trim());
    expect(buttons).toEqual(['Go back', 'Save anyway']);
  });
});

describe('HistoryPanel', () => {
  const fields: FieldDef[] = [fieldDef({ ident: 'name', display_name: 'Name', field_type: { kind: 'text', max_len: null } })];
  const entry: HistoryEntry = {
    table: 'people',
    row_id: 7,
    field: 'name',
    field_name: 'Name',
    at: 'not a time',
    by: 'Ann',
    by_user_id: null,
    old: text('a'),
    new: text('b'),
    kind: 'changed',
  };

  it('reads the record history, shows the lines and saves them as CSV', async () => {
    const sent = fakeEngine({
      record_history: () => ({ response: 'history', data: { entries: [entry], more: true, recorded_since: null, nothing_before: null } }),
    });
    const write = vi.fn(async () => undefined);
    giveServices({ exportFiles: { choose: async (name) => `/tmp/${name}`, write } });
    render(HistoryPanel, { table: 'people', id: 7, fields });
    expect(await screen.findByText('Ann changed Name from a to b, not a time')).toBeInTheDocument();
    expect(screen.getByText('Only the latest 1 changes are shown.')).toBeInTheDocument();
    expect(sent[0]!.args).toEqual({ table: 'people', id: 7 });
    await fireEvent.click(screen.getByRole('button', { name: 'Save history as CSV…' }));
    await waitFor(() => expect(screen.getByText('The history was saved.')).toBeInTheDocument());
    expect(write).toHaveBeenCalledWith('/tmp/history-people-7.csv', expect.stringContaining('not a time,Ann,changed,Name,a,b\r\n'));
  });

  it('shows a failed reading in place of the lines and still closes', async () => {
    fakeEngine({});
    const onclose = vi.fn();
    render(HistoryPanel, { table: 'people', id: 7, fields, onclose });
    expect(await screen.findByRole('alert')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Save history as CSV…' })).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Hide history' }));
    expect(onclose).toHaveBeenCalled();
  });

  it('says when there is nothing yet', async () => {
    fakeEngine({ record_history: () => ({ response: 'history', data: { entries: [], more: false, recorded_since: null, nothing_before: null } }) });
    render(HistoryPanel, { table: 'people', id: 7, fields });
    expect(await screen.findByText('No history for this record yet.')).toBeInTheDocument();
  });
});

describe('GridCell pickers', () => {
  const colour: FieldDef = fieldDef({
    ident: 'colour',
    display_name: 'Colour',
    field_type: { kind: 'text', max_len: null },
    rules: [{ rule: 'one_of', values: [text('Red'), text('Green'), text('Blue')] }],
  });
  const tags: FieldDef = fieldDef({
    ident: 'tags',
    display_name: 'Tags',
    field_type: { kind: 'text', max_len: null },
    rules: [{ rule: 'one_of', values: [text('A'), text('B'), text('C')], several: true }],
  });

  it('offers the list, narrows it as one types, and takes the marked option with Enter', async () => {
    const onchange = vi.fn();
    render(GridCell, { field: colour, value: { type: 'null' }, editable: true, onchange });
    await fireEvent.click(screen.getByRole('button', { name: /Colour/ }));
    expect(screen.getAllByRole('option').map((o) => o.textContent?.trim())).toEqual(['Red', 'Green', 'Blue']);
    const box = screen.getByRole('combobox');
    await fireEvent.input(box, { target: { value: 'e' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent?.trim())).toEqual(['Red', 'Green', 'Blue']);
    await fireEvent.input(box, { target: { value: 'gr' } });
    expect(screen.getAllByRole('option').map((o) => o.textContent?.trim())).toEqual(['Green']);
    await fireEvent.keyDown(box, { key: 'Enter' });
    expect(onchange).toHaveBeenCalledWith(text('Green'), null);
  });

  it('ticks several values and writes them in list order', async () => {
    const onchange = vi.fn();
    render(GridCell, { field: tags, value: { type: 'null' }, editable: true, onchange });
    await fireEvent.click(screen.getByRole('button', { name: /Tags/ }));
    const box = screen.getByRole('combobox');
    await fireEvent.keyDown(box, { key: 'ArrowDown' });
    await fireEvent.keyDown(box, { key: ' ' });
    await fireEvent.keyDown(box, { key: 'ArrowUp' });
    await fireEvent.keyDown(box, { key: ' ' });
    expect(screen.getByText('2 chosen')).toBeInTheDocument();
    await fireEvent.keyDown(box, { key: 'Enter' });
    expect(onchange).toHaveBeenCalledWith(text('A\nB'), null);
  });

  it('emits nothing when the editor opens and closes without typing', async () => {
    const onchange = vi.fn();
    const when: FieldDef = fieldDef({ ident: 'when', display_name: 'When', field_type: { kind: 'timestamp' } });
    render(GridCell, { field: when, value: { type: 'timestamp', value: '2024-03-01T09:15:00' }, editable: true, onchange });
    await fireEvent.click(screen.getByRole('button', { name: /When/ }));
    await fireEvent.keyDown(screen.getByRole('textbox', { name: 'When' }), { key: 'Enter' });
    expect(onchange).not.toHaveBeenCalled();
  });

  it('opens the calendar with Alt+Down and puts the picked day before the typed time', async () => {
    const onchange = vi.fn();
    const when: FieldDef = fieldDef({ ident: 'when', display_name: 'When', field_type: { kind: 'timestamp' } });
    render(GridCell, { field: when, value: { type: 'null' }, editable: true, onchange });
    await fireEvent.click(screen.getByRole('button', { name: /When/ }));
    const box = screen.getByRole('textbox', { name: 'When' }) as HTMLInputElement;
    await fireEvent.input(box, { target: { value: '2024-01-31 09:15' } });
    await fireEvent.keyDown(box, { key: 'ArrowDown', altKey: true });
    const calendar = await screen.findByRole('dialog', { name: 'Choose a date for When' });
    const day = calendar.querySelector<HTMLElement>('[data-day="2024-01-31"]')!;
    await fireEvent.keyDown(day, { key: 'PageDown' });
    const moved = calendar.querySelector<HTMLElement>('[data-day="2024-02-29"]')!;
    expect(moved).toHaveAttribute('tabindex', '0');
    await fireEvent.keyDown(moved, { key: 'Enter' });
    expect(box.value).toMatch(/29.*09:15$/);
    await fireEvent.keyDown(box, { key: 'Enter' });
    expect(onchange).toHaveBeenCalledWith({ type: 'timestamp', value: '2024-02-29 09:15:00' }, null);
  });

  it('puts the remembered text back when the calendar is cancelled after a pick', async () => {
    const joined: FieldDef = fieldDef({ ident: 'joined', display_name: 'Joined', field_type: { kind: 'date' } });
    render(GridCell, { field: joined, value: { type: 'null' }, editable: true });
    await fireEvent.click(screen.getByRole('button', { name: /Joined/ }));
    const box = screen.getByRole('textbox', { name: 'Joined' }) as HTMLInputElement;
    await fireEvent.input(box, { target: { value: '2024-01-31' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Calendar for Joined (Alt+Down)' }));
    const calendar = await screen.findByRole('dialog', { name: 'Choose a date for Joined' });
    await fireEvent.click(calendar.querySelector<HTMLElement>('[data-day="2024-01-10"]')!);
    expect(box.value).not.toBe('2024-01-31');
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(box.value).toBe('2024-01-31');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('gives a web address an open button that the system opens', async () => {
    const openLink = vi.fn(async () => undefined);
    giveServices({ linkOpener: { open: openLink, openLink } });
    const site: FieldDef = fieldDef({ ident: 'site', display_name: 'Site', field_type: { kind: 'text', max_len: null } });
    render(GridCell, { field: site, value: text('https://example.org/a'), editable: true });
    await fireEvent.click(screen.getByRole('button', { name: 'Open link' }));
    expect(openLink).toHaveBeenCalledWith('https://example.org/a');
  });
});

// A lock heard of for a record a panel may show: whose it is goes by the engine's word, since a colleague may
// share the person's name; only a host from before that word gives the name alone.
describe('a lock the panels hear of', () => {
  it.each([
    { holder: 'Me', yours: true, held: false },
    { holder: 'Me', yours: false, held: true },
    { holder: 'Me', yours: undefined, held: false },
    { holder: 'Bo', yours: undefined, held: true },
  ])('of $holder (yours: $yours) holds the record: $held', ({ holder, yours, held }) => {
    connection.remote = { database: 'Office', signed_in_as: 'Me' } as never;
    try {
      // An older host's notice has no `yours` at all.
      panels.noticed({ notice: 'record_busy', table: 'orders', id: 4, holder, yours: yours as boolean });
      expect(panels.holder('orders', 4) !== null).toBe(held);
    } finally {
      connection.remote = null;
    }
  });
});

import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { toHostError } from '../../engine/errors';
import { messageOf } from '../../engine/said';
import type { CommandError, FieldDef, Related, Response, TableDef } from '../../wire/protocol';
import { chooseLanguage, tEnglish as en, translateIn } from '../../i18n';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import JoinsCard from './JoinsCard.svelte';
import { fieldDef, tableDef, tableSummary } from '../../testing/records';
import { draftOf, inUseOf, joinLines, joinableFields, maxPairs, newDraft, relationshipToSave, withOther, withPair, withoutPair, type JoinDraft } from './joins';

const field = (ident: string, display_name: string, more: Partial<FieldDef> = {}): FieldDef =>
  fieldDef({ ident, display_name, field_type: { kind: 'text', max_len: null }, ...more });
const customers: TableDef = tableDef({ ident: 'customers', display_name: 'Customers', fields: [field('name', 'Name'), field('code', 'Code')] });
const orders: TableDef = tableDef({
  ident: 'orders',
  display_name: 'Orders',
  fields: [field('customer', 'Customer no.'), field('what', 'What'), field('spent', 'Spent', { summarises: true })],
});
const ordersOf: Related = {
  name: 'Orders of',
  from: { table: 'customers', fields: ['_id'] },
  to: { table: 'orders', fields: ['customer'] },
  from_table_name: 'Customers',
  to_table_name: 'Orders',
  from_field_names: ['Record number'],
  to_field_names: ['Customer no.'],
  to_many: 'several',
  from_many: 'one',
};
const byCode: Related = {
  name: 'By code',
  from: { table: 'orders', fields: ['what', 'customer'] },
  to: { table: 'customers', fields: ['code', 'name'] },
  from_table_name: 'Orders',
  to_table_name: 'Customers',
  from_field_names: ['What', 'Customer no.'],
  to_field_names: ['Code', 'Name'],
  to_many: 'one',
  from_many: 'several',
};
const inUse = (uses: Record<string, string>): CommandError => ({
  error: 'invalid',
  data: { message: "'Orders of' is still in use", said: { key: 'join.inUse', params: { name: 'Orders of', ...uses } } },
});

describe('the joins card: what it lists', () => {
  it('lists each join touching the table from its side, with the pairs and how many each side meets', () => {
    expect(joinLines([byCode, ordersOf], 'customers')).toEqual([
      { name: 'By code', farTable: 'Orders', pairs: ['Code ↔ What', 'Name ↔ Customer no.'], farMany: true, nearMany: false },
      { name: 'Orders of', farTable: 'Orders', pairs: ['Record number ↔ Customer no.'], farMany: true, nearMany: false },
    ]);
    expect(joinLines([ordersOf], 'orders')).toEqual([
      { name: 'Orders of', farTable: 'Customers', pairs: ['Customer no. ↔ Record number'], farMany: false, nearMany: true },
    ]);
    expect(joinLines([ordersOf], 'stock')).toEqual([]);
  });

  it('offers the record number and every field but summaries', () => {
    expect(joinableFields(en, orders.fields)).toEqual([
      { ident: '_id', name: 'Record number' },
      { ident: 'customer', name: 'Customer no.' },
      { ident: 'what', name: 'What' },
    ]);
  });
});

describe('the joins card: the join being made', () => {
  const tables = [{ ident: 'customers' }, { ident: 'orders' }];

  it('starts on the first other table, or on the table itself when it is alone', () => {
    expect(newDraft('customers', tables)).toEqual({ name: '', original: null, other: 'orders', pairs: [{ near: '', far: '' }], nearIsTo: false });
    expect(newDraft('customers', [{ ident: 'customers' }]).other).toBe('customers');
  });

  it('adds pairs up to the most a join takes and always keeps one', () => {
    let draft = newDraft('customers', tables);
    for (let i = 0; i < maxPairs + 2; i++) draft = withPair(draft);
    expect(draft.pairs).toHaveLength(maxPairs);
    draft = { ...draft, pairs: draft.pairs.map((_, i) => ({ near: `n${i}`, far: `f${i}` })) };
    expect(withoutPair(draft, 1).pairs.map((p) => p.near)).toEqual(['n0', 'n2', 'n3', 'n4', 'n5', 'n6', 'n7']);
    const one = { ...draft, pairs: [{ near: 'name', far: 'what' }] };
    expect(withoutPair(one, 0).pairs).toEqual([{ near: '', far: '' }]);
  });

  it('forgets the far picks when the other table changes', () => {
    const draft: JoinDraft = { ...newDraft('customers', tables), pairs: [{ near: '_id', far: 'customer' }] };
    expect(withOther(draft, 'customers').pairs).toEqual([{ near: '_id', far: '' }]);
    expect(withOther(draft, 'orders')).toBe(draft);
  });

  it.each<[string, JoinDraft, ReturnType<typeof relationshipToSave>]>([
    [
      'a new join goes from this table to the other',
      {
        name: 'Orders of',
        original: null,
        other: 'orders',
        pairs: [
          { near: '_id', far: 'customer' },
          { near: '', far: '' },
        ],
        nearIsTo: false,
      },
      { relationship: { name: 'Orders of', from: { table: 'customers', fields: ['_id'] }, to: { table: 'orders', fields: ['customer'] } } },
    ],
    [
      'a pair with one side chosen is not sent, as it would shift the pairs after it',
      {
        name: 'Orders of',
        original: null,
        other: 'orders',
        pairs: [
          { near: 'name', far: '' },
          { near: '', far: 'what' },
        ],
        nearIsTo: false,
      },
      { problem: 'designer.joins.halfPair' },
    ],
    [
      'a blank name and no pairs are left for the engine to refuse',
      { name: '  ', original: null, other: 'orders', pairs: [{ near: '', far: '' }], nearIsTo: false },
      { relationship: { name: '  ', from: { table: 'customers', fields: [] }, to: { table: 'orders', fields: [] } } },
    ],
  ])('%s', (_, draft, sent) => {
    expect(relationshipToSave(draft, 'customers')).toEqual(sent);
  });

  it('changes a join the same way round as it was saved, under its own name', () => {
    const draft = draftOf(byCode, 'customers');
    expect(draft).toEqual({
      name: 'By code',
      original: 'By code',
      other: 'orders',
      pairs: [
        { near: 'code', far: 'what' },
        { near: 'name', far: 'customer' },
      ],
      nearIsTo: true,
    });
    const changed = { ...withoutPair(draft, 1), name: 'Renamed' };
    expect(relationshipToSave(changed, 'customers')).toEqual({
      relationship: { name: 'By code', from: { table: 'orders', fields: ['what'] }, to: { table: 'customers', fields: ['code'] } },
    });
  });
});

describe('the joins card: a join still in use', () => {
  it('lists each use in the page language, and the engine text where the page has none', () => {
    const failure = toHostError(
      inUse({
        count: '2',
        'uses.1': "the report 'Sales' reads through it",
        'uses.1Key': 'join.use.unknownToThePage',
        'uses.1.report': 'Sales',
        'uses.2': 'the engine words',
        'uses.2Key': 'change.use.report',
        'uses.2.name': 'Entry',
      }),
    );
    // The second key stands in for an engine key the page knows; its parameters are the entry's own.
    expect(inUseOf(en, failure)).toEqual(["the report 'Sales' reads through it", "the report 'Entry'"]);
    expect(inUseOf((key, params) => translateIn('de', key, params), failure)![1]).toBe(translateIn('de', 'engine.change.use.report', { name: 'Entry' }));
  });

  it('reads every other failure as not a use', () => {
    expect(inUseOf(en, toHostError({ error: 'invalid', data: { message: 'x', said: { key: 'join.twin', params: {} } } }))).toBeNull();
    expect(inUseOf(en, new Error('x'))).toBeNull();
  });
});

type Handler = (args: Record<string, unknown>) => Response;

function fakeEngine(handlers: Record<string, Handler>) {
  const { sent } = fakeHost(handlers);
  return sent;
}

describe('JoinsCard', () => {
  beforeEach(() => {
    chooseLanguage('en');
    schema.reset();
    relationships.reset();
    schema.tables = [tableSummary({ ident: 'customers', display_name: 'Customers' }), tableSummary({ ident: 'orders', display_name: 'Orders' })];
    schema.loaded = true;
  });
  afterEach(() => resetHost());

  it('makes a join from the fields chosen and lists it once saved', async () => {
    let saved: Related[] = [];
    const sent = fakeEngine({
      list_relationships: () => ({ response: 'relationships', data: saved }),
      describe_table: (a) => ({ response: 'table', data: a.table === 'orders' ? orders : customers }),
      save_relationship: () => {
        saved = [ordersOf];
        return { response: 'relationship', data: ordersOf };
      },
    });
    render(JoinsCard, { table: customers });
    expect(await screen.findByText('This table is not joined to any table yet.')).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Add a join' }));
    await fireEvent.input(screen.getByLabelText('Name of the join'), { target: { value: 'Orders of' } });
    await fireEvent.change(screen.getByLabelText('Field here, pair 1'), { target: { value: '_id' } });
    const there = screen.getByLabelText('Field of Orders, pair 1');
    await waitFor(() => expect(within(there).getByRole('option', { name: 'Customer no.' })).toBeInTheDocument());
    await fireEvent.change(there, { target: { value: 'customer' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Record number ↔ Customer no.')).toBeInTheDocument();
    expect(screen.getByText('Each record here can meet many Orders records.')).toBeInTheDocument();
    expect(screen.getByText('Each Orders record meets at most one record here.')).toBeInTheDocument();
    expect(sent.find((c) => c.command === 'save_relationship')!.args).toEqual({
      relationship: { name: 'Orders of', from: { table: 'customers', fields: ['_id'] }, to: { table: 'orders', fields: ['customer'] } },
    });
    expect(screen.queryByRole('form')).toBeNull();
  });

  it('changes the fields of a join under its own name, the same way round as it was saved', async () => {
    const sent = fakeEngine({
      list_relationships: () => ({ response: 'relationships', data: [byCode] }),
      describe_table: () => ({ response: 'table', data: tableDef(orders) }),
      save_relationship: () => ({ response: 'relationship', data: byCode }),
    });
    render(JoinsCard, { table: customers });
    await fireEvent.click(await screen.findByRole('button', { name: 'Change the join By code' }));
    expect(screen.queryByLabelText('Name of the join')).toBeNull();
    expect(screen.getByLabelText('Other table')).toBeDisabled();
    await waitFor(() => expect(screen.getByLabelText('Field of Orders, pair 2')).toHaveValue('customer'));
    await fireEvent.click(screen.getByRole('button', { name: 'Remove pair 2' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sent.some((c) => c.command === 'save_relationship')).toBe(true));
    expect(sent.find((c) => c.command === 'save_relationship')!.args).toEqual({
      relationship: { name: 'By code', from: { table: 'orders', fields: ['what'] }, to: { table: 'customers', fields: ['code'] } },
    });
  });

  it('shows the engine refusing a join and keeps the join being made', async () => {
    const needsName: CommandError = { error: 'invalid', data: { message: 'a relationship needs a name', said: { key: 'join.needsName', params: {} } } };
    fakeEngine({
      list_relationships: () => ({ response: 'relationships', data: [] }),
      describe_table: () => ({ response: 'table', data: tableDef(orders) }),
      save_relationship: () => {
        throw needsName;
      },
    });
    render(JoinsCard, { table: customers });
    await fireEvent.click(await screen.findByRole('button', { name: 'Add a join' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(messageOf(toHostError(needsName), en));
    expect(screen.getByLabelText('Name of the join')).toBeInTheDocument();
  });

  it('asks before deleting a join in use, then deletes it with its uses', async () => {
    let saved: Related[] = [ordersOf];
    const sent = fakeEngine({
      list_relationships: () => ({ response: 'relationships', data: saved }),
      delete_relationship: (a) => {
        if (!a.take_dependants) throw inUse({ count: '1', 'uses.1': "the form 'Entry' on Customers has a panel on it" });
        saved = [];
        return { response: 'done' };
      },
    });
    let taken = 0;
    render(JoinsCard, { table: customers, ontaken: () => taken++ });
    await fireEvent.click(await screen.findByRole('button', { name: 'Delete the join Orders of' }));
    expect(taken).toBe(0);
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByText("the form 'Entry' on Customers has a panel on it")).toBeInTheDocument();
    await fireEvent.click(within(dialog).getByRole('button', { name: 'Delete the join and its uses' }));
    expect(await screen.findByText('This table is not joined to any table yet.')).toBeInTheDocument();
    expect(sent.filter((c) => c.command === 'delete_relationship').map((c) => c.args)).toEqual([
      { name: 'Orders of', take_dependants: false },
      { name: 'Orders of', take_dependants: true },
    ]);
    // The uses taken may have been fields of this very table, so the designer reads it again.
    expect(taken).toBe(1);
  });

  it('deletes a join nothing uses without asking, and cancelling the question keeps it', async () => {
    const sent = fakeEngine({
      list_relationships: () => ({ response: 'relationships', data: [ordersOf, byCode] }),
      delete_relationship: (a) => {
        if (a.name === 'By code') return { response: 'done' };
        throw inUse({ count: '1', 'uses.1': 'x' });
      },
    });
    render(JoinsCard, { table: customers });
    await fireEvent.click(await screen.findByRole('button', { name: 'Delete the join By code' }));
    await waitFor(() => expect(sent.filter((c) => c.command === 'list_relationships')).toHaveLength(2));
    expect(screen.queryByRole('dialog')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Delete the join Orders of' }));
    await fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(sent.filter((c) => c.command === 'delete_relationship')).toHaveLength(2);
  });
});

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../testing/fakeHost';
import type { Command, Response, TableDef } from '../wire/protocol';
import { schema, sortByName } from './schema.svelte';
import { choices, choicesArea } from '../screens/browse/cells/choices.svelte';
import { fieldDef, tableDef, tableSummary } from '../testing/records';

const orders: TableDef = tableDef({
  ident: 'orders',
  display_name: 'Orders',
  fields: [fieldDef({ ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' } })],
});

function fake(answer: (c: Command) => Response) {
  return fakeHost(answer, { areas: { choices: choicesArea } }).sent;
}

describe('the schema store', () => {
  beforeEach(() => schema.reset());

  it('loads the table list sorted by name, numbers in order, ties by ident', async () => {
    fake(() => ({
      response: 'tables',
      data: [
        { ident: 't10', display_name: 'Table 10', field_count: 1 },
        { ident: 't2', display_name: 'table 2', field_count: 1 },
        { ident: 'b', display_name: 'Same', field_count: 1 },
        { ident: 'a', display_name: 'same', field_count: 1 },
      ].map((t) => tableSummary(t)),
    }));
    await schema.load();
    expect(schema.tables.map((t) => t.ident)).toEqual(['a', 'b', 't2', 't10']);
    expect(schema.count).toBe(4);
  });

  it('keeps a failed load in its error', async () => {
    fakeHost(() => Promise.reject({ error: 'internal', data: { message: 'disk' } }));
    await schema.load();
    expect(schema.error).toBeTruthy();
    expect(schema.tables).toEqual([]);
    expect(schema.loaded).toBe(true);
  });

  it('answers a cached definition unless asked again', async () => {
    const sent = fake(() => ({ response: 'table', data: tableDef(orders) }));
    await schema.describe('orders');
    await schema.describe('orders');
    expect(sent).toHaveLength(1);
    await schema.describe('orders', true);
    expect(sent).toEqual([
      { command: 'describe_table', args: { table: 'orders' } },
      { command: 'describe_table', args: { table: 'orders' } },
    ]);
  });

  it('lets the choices store read the lists of fields kept in tables when it reads a definition afresh', async () => {
    const kinds = fieldDef({ ident: 'kind', display_name: 'Kind', rules: [{ rule: 'one_of', values: [], from: { table: 'kinds', field: 'value' } }] });
    const typed = fieldDef({ ident: 'size', display_name: 'Size', rules: [{ rule: 'one_of', values: [{ type: 'text', value: 'S' }] }] });
    const sent = fake((c) =>
      c.command === 'list_choices'
        ? { response: 'choices', data: [{ type: 'text', value: 'Big' }] }
        : { response: 'table', data: tableDef({ ...orders, fields: [...orders.fields, kinds, typed] }) },
    );
    choices.forget();
    await schema.describe('orders', true);
    await vi.waitFor(() => expect(choices.listed('orders', 'kind')).toEqual(['Big']));
    expect(sent.filter((c) => c.command === 'list_choices')).toEqual([{ command: 'list_choices', args: { table: 'orders', field: 'kind' } }]);
  });

  it('remembers a definition: its list line follows, keeping the folder', async () => {
    fake(() => ({ response: 'tables', data: [{ ident: 'orders', display_name: 'Old', field_count: 0, folder: 'Sales' }].map((t) => tableSummary(t)) }));
    await schema.load();
    schema.remember({ ...orders, display_name: 'Orders' });
    expect(schema.tables).toEqual([{ ident: 'orders', display_name: 'Orders', field_count: 1, folder: 'Sales' }]);
    expect(schema.nameOf('orders')).toBe('Orders');
    expect(schema.nameOf('gone')).toBe('gone');
    schema.forget('orders');
    expect(schema.tables).toEqual([]);
    expect(schema.definitions).toEqual({});
  });

  it('files a table in the trimmed folder, none for blank, and lists each folder once', async () => {
    const sent = fake((c) =>
      c.command === 'list_tables'
        ? {
            response: 'tables',
            data: [
              { ident: 'orders', display_name: 'Orders', field_count: 1 },
              { ident: 'b', display_name: 'B', field_count: 1, folder: 'Sales' },
            ].map((t) => tableSummary(t)),
          }
        : { response: 'table', data: tableDef(orders) },
    );
    await schema.load();
    await schema.setFolder('orders', '  Sales ');
    expect(sent[1]).toEqual({ command: 'set_table_folder', args: { table: 'orders', folder: 'Sales' } });
    expect(schema.folders).toEqual(['Sales']);
    await schema.setFolder('orders', '   ');
    expect(sent[2]).toEqual({ command: 'set_table_folder', args: { table: 'orders', folder: null } });
    expect(schema.tables.find((t) => t.ident === 'orders')?.folder).toBeNull();
  });

  it('sorts by the collation of the language', () => {
    const list = [
      { ident: 'z', display_name: 'Zebra' },
      { ident: 'a', display_name: 'Äpfel' },
    ];
    expect(sortByName(list, 'de').map((t) => t.ident)).toEqual(['a', 'z']);
  });
});

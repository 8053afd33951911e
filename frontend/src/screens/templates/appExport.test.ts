import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost, type Answers } from '../../testing/fakeHost';
import { engineClient } from '../../engine/client';
import { SaidError } from '../../engine/errors';
import { TemplateNameMap } from './nameMap';
import { exportAppTemplate, templateFileName, templateKey } from './appExport';
import { readTemplateFile, writeTemplateFile } from './templateFile';
import { macro, report, tableDef, tableSummary, type FieldGiven } from '../../testing/records';
import type { Form, Item, Related, Step, TableDef } from '../../wire/generated/commands';

const times = { created_at: '2026-01-01 10:00:00', updated_at: '2026-01-01 10:00:00' };
const field = (ident: string, display_name: string, extra: Partial<FieldGiven> = {}): FieldGiven => ({
  ident,
  display_name,
  field_type: { kind: 'text', max_len: 80 },
  required: false,
  unique: false,
  display_order: 0,
  calculated: false,
  formula: null,
  summarises: false,
  default_value: null,
  rules: [],
  formatting: [],
  read_only: false,
  ...extra,
});
const table = (ident: string, display_name: string, fields: FieldGiven[]) => tableDef({ ident, display_name, fields });
const defs: Record<string, TableDef> = {
  customers: table('customers', 'Customers', [field('f_name', 'Name'), field('f_town', 'Town')]),
  orders: table('orders', 'Orders', [field('f_cust', 'Customer', { field_type: { kind: 'integer' } })]),
  suppliers: table('suppliers', 'Suppliers', [field('f_sup', 'Supplier')]),
};
const related: Related = {
  name: 'Customer orders',
  from: { table: 'customers', fields: ['_id'] },
  to: { table: 'orders', fields: ['f_cust'] },
  from_table_name: 'Customers',
  to_table_name: 'Orders',
  from_field_names: ['_id'],
  to_field_names: ['Customer'],
  to_many: 'several',
  from_many: 'one',
};
const card: Form = {
  name: 'Card',
  width: 96,
  when_opened: null,
  when_new: null,
  items: [
    {
      item: 'field',
      field: 'f_town',
      at: { x: 3, y: 2, w: 30, h: 7 },
      label: null,
      label_at: 'above',
      style_name: 'Big',
      via: null,
      read_only: false,
      label_width: 'fit',
    },
    { item: 'related', relationship: 'Customer orders', columns: ['f_cust'], at: { x: 3, y: 10, w: 88, h: 20 }, sort: null, read_only: false },
  ],
};

function engine(extra: { buttons?: Item[]; macroSteps?: Step[]; more?: Answers } = {}) {
  const form = { ...card, items: [...card.items, ...(extra.buttons ?? [])] };
  return fakeHost({
    list_apps: () => ({ response: 'apps', data: [{ name: 'Sales', tables: ['customers', 'orders'] }] }),
    list_tables: () => ({
      response: 'tables',
      data: Object.values(defs).map((d) => tableSummary({ ident: d.ident, display_name: d.display_name, field_count: 1 })),
    }),
    describe_table: (args) => ({ response: 'table', data: defs[args.table]! }),
    list_relationships: () => ({ response: 'relationships', data: [related] }),
    list_forms: (args) => ({ response: 'forms', data: args.table === 'customers' ? [{ form, ...times }] : [] }),
    list_macros: (args) => ({
      response: 'macros',
      data: args.table === 'orders' && extra.macroSteps ? [{ macro: macro({ name: 'Go', steps: extra.macroSteps }), ...times }] : [],
    }),
    list_reports: () => ({ response: 'reports', data: [{ report: report({ name: 'Supplier list', table: 'suppliers' }), folder: null, ...times }] }),
    list_queries: () => ({ response: 'queries', data: [] }),
    list_finds: () => ({ response: 'finds', data: [] }),
    list_grids: (args) => ({
      response: 'grids',
      data: args.table === 'customers' ? [{ grid: { name: 'Narrow', columns: [{ field: 'f_town' }, { field: 'f_name', width: 120 }] }, ...times }] : [],
    }),
    list_variables: () => ({ response: 'variables', data: [] }),
    list_message_tables: () => ({ response: 'message_tables', data: { may_set_up: true, tables: [] } }),
    list_pins: () => ({ response: 'pins', data: { reports: [], queries: [] } }),
    list_styles: () => ({
      response: 'styles',
      data: [
        { style: { name: 'Big', size_pt: 24, bold: true, italic: false, align: 'left', color: '#000000' }, ...times },
        { style: { name: 'Unworn', size_pt: 9, bold: false, italic: false, align: 'left', color: '#000000' }, ...times },
      ],
    }),
    ...extra.more,
  });
}

describe('exporting an app', () => {
  beforeEach(() => resetHost());

  it.each([
    ['A/B', 'A-B.vlkt', 'a-b'],
    ['Stock & Sales', 'Stock & Sales.vlkt', 'stock-sales'],
    ['***', '---.vlkt', 'app'],
    ['a\\b:c*d?e"f<g>h|i', 'a-b-c-d-e-f-g-h-i.vlkt', 'a-b-c-d-e-f-g-h-i'],
  ])('names the file and key of %s safely', (name, file, key) => {
    expect(templateFileName(name)).toBe(file);
    expect(templateKey(name)).toBe(key);
  });

  it('writes the tables, joins, forms, grids and worn styles by name', async () => {
    engine();
    const template = await exportAppTemplate(engineClient(), 'Sales');
    expect(template).toMatchObject({ key: 'sales', name: 'Sales', description: 'Sales: Customers, Orders.' });
    expect(template.tables.map((t) => [t.name, t.fields.map((f) => f.name)])).toEqual([
      ['Customers', ['Name', 'Town']],
      ['Orders', ['Customer']],
    ]);
    expect(template.joins).toEqual([{ name: 'Customer orders', from: ['Customers', '_id'], to: ['Orders', 'Customer'] }]);
    const items = template.forms?.[0]?.exact?.items ?? [];
    expect(items[0]).toMatchObject({ field: 'Town', style_name: 'Big' });
    expect(items[1]).toMatchObject({ columns: ['Customer'] });
    expect(template.grids).toEqual([{ table: 'Customers', name: 'Narrow', columns: [{ field: 'Town' }, { field: 'Name', width: 120 }] }]);
    expect(template.styles?.map((s) => s.name)).toEqual(['Big']);
    // Another database reads it back as it was written.
    expect(readTemplateFile(writeTemplateFile(template))).toEqual(template);
  });

  it('refuses an app whose designs reach outside it, naming every problem and what to add', async () => {
    engine({
      buttons: [{ item: 'button', label: 'Suppliers', at: { x: 0, y: 40, w: 24, h: 5 }, steps: [{ step: 'preview_report', name: 'Supplier list' }] }],
      macroSteps: [{ step: 'open_table', table: 'suppliers', form: null, find: null, app: null }],
    });
    const failure = await exportAppTemplate(engineClient(), 'Sales').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SaidError);
    const said = failure as SaidError;
    expect(said.key).toBe('templateRefusal.outside.app');
    expect(said.params.count).toBe(2);
    expect(said.params.tables).toBe('“Supplier list”, “Suppliers”');
    expect((said.params.problems as SaidError[]).map((p) => p.key)).toEqual(['templateRefusal.outside.button', 'templateRefusal.opensTable.macro']);
    expect(said.message).toContain('the button “Suppliers” on the form “Card” previews the report “Supplier list”');
  });

  it('writes finds, variables and message tables by name, as a file of version 8', async () => {
    const fields = {
      sent: 'f_cust',
      from: 'f_cust',
      to: 'f_cust',
      cc: 'f_cust',
      subject: 'f_cust',
      text: 'f_cust',
      attachments: 'f_cust',
      message_id: 'f_cust',
    };
    engine({
      more: {
        list_variables: (args) => ({
          response: 'variables',
          data: args.table === 'customers' ? [{ ident: '_var_1', name: 'Wanted', field_type: { kind: 'text', max_len: null } }] : [],
        }),
        list_finds: (args) => ({
          response: 'finds',
          data:
            args.table === 'customers'
              ? [
                  {
                    name: 'Same town',
                    find: { requests: [{ omit: false, criteria: [{ field: 'f_town', test: 'is', value: { type: 'text', value: '' }, variable: '_var_1' }] }] },
                    created_at: times.created_at,
                  },
                ]
              : [],
        }),
        list_message_tables: () => ({
          response: 'message_tables',
          data: {
            may_set_up: true,
            tables: [
              {
                table: 'orders',
                customers: 'customers',
                relationship: 'Customer orders',
                fields,
                addresses: [
                  { source: 'field', field: 'f_name' },
                  { source: 'related', relationship: 'Elsewhere', field: 'x' },
                ],
                label: 'f_town',
                keeps_originals: false,
              },
              // Filed against a table the app does not hold: left out.
              {
                table: 'orders',
                customers: 'suppliers',
                relationship: 'Supplier orders',
                fields,
                addresses: [{ source: 'field', field: 'f_sup' }],
                keeps_originals: true,
              },
            ],
          },
        }),
      },
    });
    const template = await exportAppTemplate(engineClient(), 'Sales');
    expect(template.variables).toEqual([{ table: 'Customers', name: 'Wanted', field_type: { kind: 'text', max_len: null } }]);
    expect(template.finds?.[0]?.exact?.requests?.[0]?.criteria?.[0]).toMatchObject({ field: 'Town', variable: 'Wanted' });
    expect(template.messages).toEqual([
      {
        table: 'Orders',
        customers: 'Customers',
        join: 'Customer orders',
        fields: Object.fromEntries(Object.keys(fields).map((k) => [k, 'Customer'])),
        addresses: [{ field: 'Name' }],
        label: 'Town',
      },
    ]);
    expect(JSON.parse(writeTemplateFile(template)).version).toBe(8);
  });

  it('stops at a summary field that no longer works out, before looking for anything else', async () => {
    defs.customers = table('customers', 'Customers', [
      field('f_name', 'Name'),
      field('f_sum', 'Orders', { calculated: true, summarises: true, formula: 'COUNTOF([Gone])' }),
    ]);
    try {
      engine({
        buttons: [{ item: 'button', label: 'Suppliers', at: { x: 0, y: 40, w: 24, h: 5 }, steps: [{ step: 'preview_report', name: 'Supplier list' }] }],
        more: {
          check_formula: () => {
            throw { error: 'invalid', data: { message: 'there is no relationship “Gone”', said: null } };
          },
        },
      });
      await expect(exportAppTemplate(engineClient(), 'Sales')).rejects.toMatchObject({
        key: 'templateRefusal.brokenField',
        params: { field: 'Orders', table: 'Customers', message: 'there is no relationship “Gone”' },
      });
    } finally {
      defs.customers = table('customers', 'Customers', [field('f_name', 'Name'), field('f_town', 'Town')]);
    }
  });

  it('keeps a field of its own called "ID" apart from the record id', async () => {
    defs.customers = table('customers', 'Customers', [field('id', 'ID'), field('f_town', 'Town')]);
    try {
      engine({
        more: {
          list_grids: (args) => ({
            response: 'grids',
            data: args.table === 'customers' ? [{ grid: { name: 'Codes', columns: [{ field: 'id' }, { field: '_id' }] }, ...times }] : [],
          }),
        },
      });
      const template = await exportAppTemplate(engineClient(), 'Sales');
      expect(template.tables[0]?.fields.map((f) => f.name)).toEqual(['ID', 'Town']);
      expect(template.joins[0]?.from).toEqual(['Customers', '_id']);
      expect(template.grids?.[0]?.columns).toEqual([{ field: 'ID' }, { field: '_id' }]);
    } finally {
      defs.customers = table('customers', 'Customers', [field('f_name', 'Name'), field('f_town', 'Town')]);
    }
  });

  it('refuses a design that uses a field of its own called "_id", which would come back as the record id', async () => {
    // An import makes a field "_id" of a file's "_id" column; its ident is the import's own.
    defs.customers = table('customers', 'Customers', [field('f__id', '_id'), field('f_town', 'Town')]);
    try {
      const grids = (columns: { field: string }[]) => ({
        list_grids: (args: { table: string }) => ({
          response: 'grids' as const,
          data: args.table === 'customers' ? [{ grid: { name: 'Codes', columns }, ...times }] : [],
        }),
      });
      engine({ more: grids([{ field: 'f__id' }, { field: 'f_town' }]) });
      await expect(exportAppTemplate(engineClient(), 'Sales')).rejects.toMatchObject({
        key: 'templateRefusal.idName',
        params: { field: '_id', table: 'Customers' },
      });
      // The record id itself, and the field where no design uses it, go out as on any other day.
      engine({ more: grids([{ field: '_id' }, { field: 'f_town' }]) });
      const template = await exportAppTemplate(engineClient(), 'Sales');
      expect(template.tables[0]?.fields.map((f) => f.name)).toEqual(['_id', 'Town']);
      expect(template.grids?.[0]?.columns).toEqual([{ field: '_id' }, { field: 'Town' }]);
      // The designs' names go by the same rule.
      const customers = { ident: 'customers', display_name: 'Customers', fields: [{ ident: 'f__id', display_name: '_id' }] };
      expect(() => new TemplateNameMap('name', () => [customers], []).field(customers, 'f__id')).toThrow(
        expect.objectContaining({ key: 'templateRefusal.idName' }),
      );
      expect(new TemplateNameMap('name', () => [customers], []).field(customers, '_id')).toBe('_id');
    } finally {
      defs.customers = table('customers', 'Customers', [field('f_name', 'Name'), field('f_town', 'Town')]);
    }
  });

  const refusedRead = () => {
    throw { error: 'invalid', data: { message: 'the database is busy', said: null } };
  };
  const olderHost = () => {
    throw { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
  };

  it.each([
    ['list_relationships', 'templateRefusal.unread.relationships', {}],
    ['list_forms', 'templateRefusal.unread.forms', { table: 'Customers' }],
    ['list_reports', 'templateRefusal.unread.reports', {}],
    ['list_pins', 'templateRefusal.unread.pins', {}],
    ['list_finds', 'templateRefusal.unread.finds', { table: 'Customers' }],
    ['list_grids', 'templateRefusal.unread.grids', { table: 'Customers' }],
    ['list_message_tables', 'templateRefusal.unread.messages', {}],
  ] as const)('stops when %s fails and says which part could not be read', async (command, key, where) => {
    engine({ more: { [command]: refusedRead } });
    const failure = await exportAppTemplate(engineClient(), 'Sales').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SaidError);
    expect(failure).toMatchObject({ key, params: { name: 'Sales', message: 'the database is busy', ...where } });
  });

  it('reads the lists an older host does not know as none, and only those', async () => {
    engine({ more: { list_variables: olderHost, list_grids: olderHost, list_message_tables: olderHost } });
    const template = await exportAppTemplate(engineClient(), 'Sales');
    expect(template.grids).toBeUndefined();
    expect(template.variables).toBeUndefined();
    engine({ more: { list_styles: olderHost } });
    await expect(exportAppTemplate(engineClient(), 'Sales')).rejects.toMatchObject({ key: 'templateRefusal.unread.styles' });
  });

  it('refuses an app that is not there', async () => {
    engine();
    await expect(exportAppTemplate(engineClient(), 'sales')).rejects.toMatchObject({ key: 'templateRefusal.noApp', params: { name: 'sales' } });
  });
});

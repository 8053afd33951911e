import { beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { engineClient } from '../../engine/client';
import type { Command, Response } from '../../wire/protocol';
import type { App, Form, Item, Related, Report, Step, TableDef } from '../../wire/generated/commands';
import type { AppTemplate } from './template';
import { buildTemplate, criterionFromWhere, formItemsFromRows, uniqueDesignName } from './build';
import { builtInTemplates } from './builtIn/index';
import { translateTemplate } from './translate';
import { tableDef, tableSummary } from '../../testing/records';

const shop: AppTemplate = {
  key: 'shop',
  name: 'Shop',
  description: 'Customers and their orders.',
  tables: [
    {
      name: 'Customers',
      fields: [
        { name: 'Name', type: { kind: 'text', max_len: 80 }, unique: true },
        { name: 'Notes', type: { kind: 'memo' } },
      ],
    },
    {
      name: 'Orders',
      fields: [
        { name: 'Customer', type: { kind: 'integer' }, required: true },
        { name: 'Total', type: { kind: 'decimal', scale: 4, currency: null } },
        { name: 'Big', type: { kind: 'text', max_len: null }, formula: '[Total] > 100' },
      ],
    },
  ],
  joins: [{ name: 'Customer orders', from: ['Customers', '_id'], to: ['Orders', 'Customer'] }],
  finds: [{ table: 'Orders', name: 'Large', where: [['Total', 'more_than', 100]] }],
  forms: [{ table: 'Customers', name: 'Customer card', rows: [['Name'], ['Notes']], related: { join: 'Customer orders', columns: [] } }],
  reports: [
    { table: 'Orders', name: 'Orders list', columns: ['Customer', 'Total'], pin: true },
    { table: 'Orders', name: 'Large orders', columns: ['Total'], records: 'Large' },
  ],
};

/** An engine that makes what it is asked; `fails` names commands that are refused (the Nth one when given). */
function engine(fails: Record<string, number> = {}, refusesUndo: string[] = [], more: Record<string, (c: Command) => Response> = {}) {
  const tables = new Map<string, TableDef>();
  const seen = new Map<string, number>();
  const refused = (c: Command) => {
    const n = (seen.get(c.command) ?? 0) + 1;
    seen.set(c.command, n);
    return fails[c.command] === n || refusesUndo.includes(c.command);
  };
  const def = (name: string, fields: { display_name: string; field_type: unknown; formula?: string | null }[]): TableDef => ({
    ident: `t_${name.toLowerCase()}`,
    display_name: name,
    fields: fields.map((f, i) => ({
      ident: `f_${name.toLowerCase()}_${i}`,
      display_name: f.display_name,
      field_type: f.field_type,
      required: false,
      unique: false,
      display_order: i,
      calculated: !!f.formula,
      formula: f.formula ?? null,
      summarises: false,
      default_value: null,
      rules: [],
      formatting: [],
      read_only: false,
    })) as TableDef['fields'],
    unique_together: [],
    rights: { create: true, update: true, delete: true },
  });
  // The fake engine hands back the designs it was sent as the engine would after reading them.
  return fakeHost((c): Response => {
    const a = (c.args ?? {}) as Record<string, unknown>;
    if (refused(c)) throw { error: 'internal', data: { message: `the command ${c.command} is not available in this version of the engine yet` } };
    if (Object.hasOwn(more, c.command)) return more[c.command]!(c);
    switch (c.command) {
      case 'list_apps':
        return { response: 'apps', data: [] };
      case 'list_tables':
        return {
          response: 'tables',
          data: [...tables.values()].map((t) => tableSummary({ ident: t.ident, display_name: t.display_name, field_count: t.fields.length })),
        };
      case 'list_relationships':
        return { response: 'relationships', data: [] };
      case 'create_table': {
        const made = def(a.display_name as string, a.fields as never);
        tables.set(made.ident, made);
        return { response: 'table', data: tableDef(made) };
      }
      case 'add_field': {
        const t = tables.get(a.table as string)!;
        const f = a.field as { display_name: string; field_type: unknown; formula?: string };
        const next = def(t.display_name, [...t.fields, f as never]);
        next.fields = [...t.fields, next.fields.at(-1)!];
        tables.set(t.ident, next);
        return { response: 'table', data: tableDef(next) };
      }
      case 'drop_table':
        tables.delete(a.table as string);
        return { response: 'done' };
      case 'save_app':
        return { response: 'apps', data: [a.app as App] };
      case 'delete_app':
        return { response: 'apps', data: [] };
      case 'delete_relationship':
      case 'delete_find':
      case 'delete_form':
      case 'delete_report':
      case 'delete_query':
        return { response: 'done' };
      case 'save_relationship':
        return { response: 'relationship', data: a.relationship as Related };
      case 'list_finds':
      case 'list_forms':
      case 'list_reports':
      case 'list_queries':
        return { response: c.command.slice(5) as never, data: [] };
      case 'set_field_rules': {
        const t = tables.get(a.table as string)!;
        const next = { ...t, fields: t.fields.map((f) => (f.ident === a.field ? { ...f, rules: a.rules as never } : f)) };
        tables.set(t.ident, next);
        return { response: 'table', data: tableDef(next) };
      }
      case 'save_query':
        return { response: 'done' };
      case 'pin_query':
        return { response: 'pins', data: { reports: [], queries: [] } };
      case 'save_find':
        return { response: 'done' };
      case 'save_report':
        return { response: 'report', data: a.report as Report };
      case 'pin_report':
        return { response: 'pins', data: { reports: [], queries: [] } };
      case 'save_form':
        return { response: 'form', data: a.form as Form };
      case 'list_macros':
      case 'list_grids':
      case 'list_variables':
        return { response: c.command.slice(5) as never, data: [] };
      case 'save_macro':
        return { response: 'macro', data: a.macro as never };
      case 'save_variable':
        return { response: 'variable', data: { ident: `_var_${String(a.name).toLowerCase()}`, name: a.name as string, field_type: a.field_type as never } };
    }
    throw { error: 'internal', data: { message: `unexpected ${c.command}` } };
  });
}

describe('a template find criterion', () => {
  const orders = tableDef({
    ident: 't_orders',
    display_name: 'Orders',
    fields: [
      { ident: 'f_name', display_name: 'Name' },
      { ident: 'f_total', display_name: 'Total', field_type: { kind: 'decimal', scale: 2, currency: null } },
    ],
  });

  it.each([
    { case: 'a text test takes plain text', where: ['Name', 'contains', 'Ann'], sent: { field: 'f_name', test: 'contains', value: 'Ann' } },
    {
      case: 'a comparison takes a value of the field',
      where: ['Total', 'at_least', 5],
      sent: { field: 'f_total', test: 'at_least', value: { type: 'decimal', value: '5' } },
    },
    { case: 'an emptiness test takes none', where: ['Name', 'empty'], sent: { field: 'f_name', test: 'empty' } },
  ])('$case', ({ where, sent }) => {
    expect(criterionFromWhere(orders, where)).toEqual(sent);
  });

  it.each([['greater'], ['between']])('refuses the test %j, which a template cannot name', (test) => {
    expect(() => criterionFromWhere(orders, ['Total', test, 5])).toThrow(`the template tests the field “Total” with “${test}”`);
  });
});

describe('building a template', () => {
  beforeEach(() => resetHost());

  it('lays a form out from rows: equal cells, memo rows lower, the panel under them', () => {
    const def = {
      ident: 't',
      display_name: 'T',
      fields: [
        { ident: 'a', display_name: 'A', field_type: { kind: 'text' } },
        { ident: 'b', display_name: 'B', field_type: { kind: 'text' } },
        { ident: 'c', display_name: 'C', field_type: { kind: 'memo' } },
      ],
    } as unknown as TableDef;
    const items = formItemsFromRows(def, { table: 'T', name: 'F', rows: [['A', ['B', 'Bee'], 'C'], ['A']], related: { join: 'J', columns: [] } });
    expect(items.map((i) => [i.item, i.at])).toEqual([
      ['text', { x: 3, y: 2, w: 90, h: 4 }],
      ['field', { x: 3, y: 8, w: 28, h: 7 }],
      ['field', { x: 33, y: 8, w: 28, h: 7 }],
      ['field', { x: 63, y: 8, w: 28, h: 14 }],
      ['field', { x: 3, y: 24, w: 90, h: 7 }],
      ['related', { x: 3, y: 34, w: 90, h: 18 }],
    ]);
    expect(uniqueDesignName('Customer card', ['customer card', 'Customer card 2'])).toBe('Customer card 3');
  });

  it('makes the tables, app, join, worked-out field, find, report and form, in order', async () => {
    const sent = engine();
    const made = await buildTemplate(engineClient(), shop);
    expect(made.map((d) => d.display_name)).toEqual(['Customers', 'Orders']);
    const order = sent.sent.map((c) => c.command).filter((c) => !c.startsWith('list_') && c !== 'describe_table');
    expect(order).toEqual([
      'create_table',
      'create_table',
      'save_app',
      'save_relationship',
      'add_field',
      'save_find',
      'save_report',
      'pin_report',
      'save_report',
      'save_form',
    ]);
    expect(sent.named('save_report')[1]!.args).toMatchObject({ report: { records: { records: 'saved', value: 'Large' } } });
    expect(sent.named('save_find')[0]!.args).toMatchObject({
      name: 'Large',
      find: { requests: [{ criteria: [{ test: 'more_than', value: { type: 'decimal', value: '100' } }] }] },
    });
  });

  it('fails halfway, removes what it made newest first, and shows only the failure', async () => {
    const sent = engine({ save_report: 2 });
    const failure = await buildTemplate(engineClient(), shop).catch((e: unknown) => e);
    expect(failure).toMatchObject({ cause: { error: 'internal' } });
    const undone = sent.sent.map((c) => c.command).filter((c) => c.startsWith('delete_') || c.startsWith('drop_'));
    expect(undone).toEqual(['delete_report', 'delete_find', 'delete_relationship', 'delete_app', 'drop_table', 'drop_table']);
    expect(sent.named('drop_table').map((c) => (c.args as { table: string }).table)).toEqual(['t_orders', 't_customers']);
  });

  it('names what could not be removed when a removal fails too', async () => {
    engine({ save_form: 1 }, ['delete_find']);
    const failure = await buildTemplate(engineClient(), shop).catch((e: unknown) => e);
    expect(failure).toMatchObject({ key: 'templateRefusal.leftBehind', params: { names: '“Large”', count: 1 } });
    expect(String((failure as Error).message)).toContain('save_form');
  });

  it('refuses, before writing anything, a template already here or sharing a table of another kind', async () => {
    const sent = fakeHost({
      list_apps: () => ({ response: 'apps', data: [{ name: ' shop ', tables: ['x'] }] }),
    });
    await expect(buildTemplate(engineClient(), shop)).rejects.toMatchObject({ key: 'templateRefusal.alreadyHere' });
    expect(sent.sent.map((c) => c.command)).toEqual(['list_apps']);
    const other = fakeHost({
      list_apps: () => ({ response: 'apps', data: [] }),
      list_tables: () => ({ response: 'tables', data: [{ ident: 'c', display_name: 'customers', field_count: 1 }].map((t) => tableSummary(t)) }),
      describe_table: () => ({
        response: 'table',
        data: tableDef({
          ident: 'c',
          display_name: 'customers',
          fields: [{ ident: 'n', display_name: 'name', field_type: { kind: 'integer' }, calculated: false }],
          unique_together: [],
          rights: { create: true, update: true, delete: true },
        }),
      }),
    });
    await expect(buildTemplate(engineClient(), shop)).rejects.toMatchObject({
      key: 'templateRefusal.cannotShare',
      params: { table: 'customers', field: 'name' },
    });
    expect(other.sent.map((c) => c.command)).toEqual(['list_apps', 'list_tables', 'describe_table']);
  });
  it('saves forms that open each other twice, holds back the macro steps that open them, and names what the build gave', async () => {
    const button = (label: string, steps: Step[]): Item => ({ item: 'button', label, at: { x: 3, y: 2, w: 20, h: 6 }, steps });
    const form = (name: string, items: Item[]): Form => ({ name, width: 96, items, when_opened: null, when_new: null });
    const linked: AppTemplate = {
      ...shop,
      finds: [
        {
          table: 'Customers',
          name: 'Named',
          where: [],
          exact: { requests: [{ omit: false, criteria: [{ field: 'Name', test: 'is', value: { type: 'text', value: 'x' }, variable: 'Wanted' }] }] },
        },
      ],
      forms: [
        {
          table: 'Customers',
          name: 'Card',
          rows: [],
          exact: form('Card', [
            button('Next', [{ step: 'show_form', form: 'List', grid: null }]),
            {
              item: 'text',
              text: '',
              at: { x: 3, y: 10, w: 20, h: 6 },
              style: 'normal',
              style_name: null,
              variable: { ident: 'Wanted', label_at: 'above', label_width: 'fit' },
            },
          ]),
        },
        { table: 'Customers', name: 'List', rows: [], exact: form('List', [button('Back', [{ step: 'show_form', form: 'Card', grid: null }])]) },
      ],
      macros: [
        {
          table: 'Customers',
          name: 'Open card',
          steps: [
            { step: 'run_find', name: 'Named' },
            { step: 'show_form', form: 'Card', grid: null },
          ],
        },
      ],
      variables: [{ table: 'Customers', name: 'Wanted', field_type: { kind: 'text', max_len: null } }],
      reports: [],
    };
    const sent = engine();
    await buildTemplate(engineClient(), linked);
    const forms = sent.named('save_form').map((c) => c.args as { form: Form; rename_from: string | null });
    expect(forms.map((f) => [f.form.name, f.form.items.filter((i) => i.item === 'button').length, f.rename_from])).toEqual([
      ['Card', 0, null],
      ['List', 0, null],
      ['Card', 1, 'Card'],
      ['List', 1, 'List'],
    ]);
    expect(forms[0]!.form.items.find((i) => i.item === 'text')).toMatchObject({ variable: { ident: '_var_wanted' } });
    expect(sent.named('save_find')[0]!.args).toMatchObject({ find: { requests: [{ criteria: [{ field: 'f_customers_0', variable: '_var_wanted' }] }] } });
    const macros = sent.named('save_macro').map((c) => c.args as { macro: { steps: Step[] }; rename_from: string | null });
    expect(macros.map((m) => [m.macro.steps.map((s) => s.step), m.rename_from])).toEqual([
      [['run_find'], null],
      [['run_find', 'show_form'], 'Open card'],
    ]);
    // The macro comes back with its steps only once every form is there.
    const order = sent.sent.map((c) => c.command).filter((c) => c === 'save_macro' || c === 'save_form');
    expect(order).toEqual(['save_macro', 'save_form', 'save_form', 'save_form', 'save_form', 'save_macro']);
  });

  it('makes everything else on a host too old for message tables, and refuses message tables naming a table it does not make', async () => {
    const fields = { sent: 'Name', from: 'Name', to: 'Name', cc: 'Name', subject: 'Name', text: 'Name', attachments: 'Name', message_id: 'Name' };
    const withMessages: AppTemplate = {
      ...shop,
      messages: [{ table: 'Orders', customers: 'Customers', join: 'Customer orders', fields, addresses: [{ field: 'Name' }] }],
    };
    const older = { error: 'invalid', data: { message: 'older', said: { key: 'net.olderHost', params: {} } } };
    const sent = engine({}, [], {
      list_message_tables: () => {
        throw older;
      },
    });
    expect(await buildTemplate(engineClient(), withMessages)).toHaveLength(2);
    expect(sent.named('set_up_messages')).toEqual([]);
    expect(sent.named('save_form')).toHaveLength(1);

    resetHost();
    engine({}, [], { list_message_tables: () => ({ response: 'message_tables', data: { tables: [], may_set_up: true } }) });
    const strange = { ...withMessages, messages: [{ ...withMessages.messages![0]!, customers: 42 as unknown as string }] };
    await expect(buildTemplate(engineClient(), strange)).rejects.toMatchObject({ key: 'templateRefusal.noTable', params: { table: '42' } });
  });

  // The names of each template, as written and as translated, all find what the build made.
  it.each(['en', 'de', 'el', 'es', 'fr', 'it', 'ja', 'pl', 'pt-BR'])('builds every built-in template in %s', async (language) => {
    for (const template of builtInTemplates) {
      resetHost();
      const sent = engine();
      const made = await buildTemplate(engineClient(), translateTemplate(template, language));
      expect(made).toHaveLength(template.tables.length);
      expect(sent.named('save_form')).toHaveLength(template.forms!.length);
      expect(sent.named('pin_report').length + sent.named('pin_query').length).toBe(2);
      // A related panel lists fields of the table at the join's far end.
      sent.named('save_form').forEach((c, i) => {
        const { table, form } = c.args as { table: string; form: { items: { item: string; columns?: string[] }[] } };
        const own = made.find((d) => d.ident === table)!.fields.map((f) => f.ident);
        const panels = form.items.filter((item) => item.item === 'related').map((item) => item.columns!.filter((f) => !own.includes(f)).length);
        expect(panels).toEqual(template.forms![i]!.related ? [template.forms![i]!.related!.columns.length] : []);
      });
    }
  });
});

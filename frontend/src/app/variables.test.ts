import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fakeHost, resetHost } from '../testing/fakeHost';
import type { Command, Criterion, FindInput, Value, Variable } from '../wire/protocol';
import { VariablesStore } from './variables.svelte';
import { app } from './appStore.svelte';

const text = (value: string): Value => ({ type: 'text', value });
const whole = (value: number): Value => ({ type: 'integer', value });

const plainText = { kind: 'text', max_len: null } as const;
const listed: Variable[] = [
  { ident: '_var_town', name: 'Town', field_type: plainText, starts: text('Oslo') },
  { ident: '_var_least', name: 'Least', field_type: { kind: 'integer' }, starts: whole(5) },
  { ident: '_var_none', name: 'Nothing yet', field_type: plainText },
  { ident: '_var_blank', name: 'Blank', field_type: plainText, starts: text('  ') },
];

let sent: Command[] = [];

beforeEach(() => {
  sent = [];
  const fake = fakeHost(async (c) => {
    return { response: 'variables', data: listed };
  });
  sent = fake.sent;
});
afterEach(() => {
  resetHost();
  app.report = null;
});

async function ready(): Promise<VariablesStore> {
  const store = new VariablesStore();
  await store.ensure('people');
  return store;
}

const one = (criterion: Criterion, omit = false): FindInput => ({ requests: [{ criteria: [criterion], omit }] });

describe('the variables store: finds with their variables filled in', () => {
  it.each<{ case: string; given: Criterion; sent: Criterion[] }>([
    {
      case: 'a test of equality takes the value as it is',
      given: { field: 'visits', variable: '_var_least', test: 'is', value: whole(0) },
      sent: [{ field: 'visits', test: 'is', value: whole(5) }],
    },
    {
      case: 'a text test takes it as plain text',
      given: { field: 'name', variable: '_var_least', test: 'contains', value: '' },
      sent: [{ field: 'name', test: 'contains', value: '5' }],
    },
    {
      case: 'a range keeps its own bounds',
      given: { field: 'visits', variable: '_var_least', test: 'between', value: { from: whole(1), to: whole(9) } },
      sent: [{ field: 'visits', test: 'between', value: { from: whole(1), to: whole(9) } }],
    },
    { case: 'a null value leaves the criterion out', given: { field: 'name', variable: '_var_none', test: 'is', value: text('') }, sent: [] },
    { case: 'a blank text leaves it out', given: { field: 'name', variable: '_var_blank', test: 'starts_with', value: '' }, sent: [] },
    { case: 'an unknown variable leaves it out', given: { field: 'name', variable: '_var_gone', test: 'is', value: text('') }, sent: [] },
    {
      case: 'a stored variable test is read as the real test',
      given: { field: 'name', variable: '_var_town', test: 'is', value: text('x'), variable_test: { test: 'ends_with', value: '' } },
      sent: [{ field: 'name', test: 'ends_with', value: 'Oslo' }],
    },
  ])('$case', async ({ given, sent: criteria }) => {
    const store = await ready();
    expect(store.filled('people', one(given))).toEqual({ requests: [{ criteria, omit: false }] });
  });

  it('passes a find without variables unchanged, without reading any', async () => {
    const store = new VariablesStore();
    const find = one({ field: 'name', test: 'is', value: text('Ann') });
    expect([store.filled('people', find), store.emptyIn('people', find), store.uses(find), store.uses(null)]).toEqual([find, [], false, false]);
    expect(store.filled('people', find)).toBe(find);
    expect(sent).toEqual([]);
  });

  it('drops an omitting request left without criteria, which would otherwise omit every record', async () => {
    const store = await ready();
    const kept: Criterion = { field: 'name', test: 'is', value: text('Ann') };
    const find: FindInput = {
      requests: [
        { criteria: [kept], omit: false },
        { criteria: [{ field: 'name', variable: '_var_none', test: 'is', value: text('') }], omit: true },
      ],
    };
    expect(store.filled('people', find)).toEqual({ requests: [{ criteria: [kept], omit: false }] });
  });

  it('names each empty variable once, by its name or, when unknown, its ident', async () => {
    const store = await ready();
    const on = (variable: string): Criterion => ({ field: 'name', variable, test: 'is', value: text('') });
    const find: FindInput = {
      requests: [{ criteria: [on('_var_none'), on('_var_town')] }, { criteria: [on('_var_none'), on('_var_gone'), on('_var_blank')] }],
    };
    expect(store.emptyIn('people', find)).toEqual(['Nothing yet', '_var_gone', 'Blank']);
  });

  it('a value set in this window wins over the starting value, within its own database only', async () => {
    const store = await ready();
    store.set('people', '_var_town', text('Bergen'));
    expect(store.valueOf('people', '_var_town')).toEqual(text('Bergen'));
    app.report = { database: '/elsewhere.velk' } as typeof app.report;
    expect([store.known('people'), store.valueOf('people', '_var_town')]).toEqual([false, { type: 'null' }]);
    await store.ensure('people');
    expect(store.valueOf('people', '_var_town')).toEqual(text('Oslo'));
  });

  it("reads a table's variables once, and again on reload", async () => {
    const store = new VariablesStore();
    await Promise.all([store.ensure('people'), store.ensure('people')]);
    expect(store.forTable('people').map((v) => v.name)).toEqual(['Town', 'Least', 'Nothing yet', 'Blank']);
    await store.reload();
    expect(sent.map((c) => c.command)).toEqual(['list_variables', 'list_variables']);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import type { Role, SignIn, TableGrant, User } from '../../wire/generated/commands';
import type { Response } from '../../wire/protocol';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { translateIn, type Translate } from '../../i18n';
import { PeopleStore } from './people.svelte';
import {
  flipPermission,
  followMarker,
  followNote,
  groupSignIns,
  joinFilter,
  passwordLongEnough,
  roleLabel,
  signInText,
  sortUsers,
  splitFilter,
  withFieldAccess,
} from './peopleRules';

const en: Translate = (key, params) => translateIn('en', key, params);
const none = { read: false, create: false, update: false, delete: false };

const user = (id: number, login: string, display_name: string, role = 'User', is_active = true): User => ({
  id,
  login,
  display_name,
  is_active,
  is_admin: false,
  role,
});
const roles: Role[] = [
  { id: 1, name: 'Administrator', is_admin: true },
  { id: 2, name: 'User', is_admin: false },
  { id: 3, name: 'Accounts', is_admin: false },
];
const grant = (table: string, display_name: string, filter: string | null = null): TableGrant => ({
  table,
  display_name,
  permissions: { read: true, create: false, update: false, delete: false },
  filter,
  field_access: {},
});

afterEach(() => {
  resetHost();
});

describe('the rules of the people screen', () => {
  it('sorts users by name in the page language, numbers by value and letter case alike, then by login', () => {
    const sorted = sortUsers([user(1, 'b', 'Ann 10'), user(2, 'a', 'ann 9'), user(3, 'z', 'Émile'), user(4, 'a2', 'Ann 10')], 'en');
    expect(sorted.map((u) => u.login)).toEqual(['a', 'a2', 'b', 'z']);
  });

  it('names the administrator and the built-in User role by their words, any other role by its name', () => {
    expect(roles.map((r) => roleLabel(r, en))).toEqual(['Administrator', 'Standard', 'Accounts']);
    expect(roleLabel({ name: 'Owners', is_admin: true }, en)).toBe('Administrator');
  });

  it.each([
    { case: 'See off takes every right with it', from: { read: true, create: true, update: false, delete: true }, flip: 'read', to: none },
    {
      case: 'Delete on with See off turns See on and leaves the rest',
      from: { read: false, create: false, update: true, delete: false },
      flip: 'delete',
      to: { read: true, create: false, update: true, delete: true },
    },
    {
      case: 'Add off leaves See on',
      from: { read: true, create: true, update: false, delete: false },
      flip: 'create',
      to: { read: true, create: false, update: false, delete: false },
    },
  ] as const)('$case', ({ from, flip, to }) => {
    expect(flipPermission(from, flip)).toEqual(to);
  });

  it.each([
    { stored: null, follows: false, own: null },
    { stored: '  City = "Oslo" ', follows: false, own: 'City = "Oslo"' },
    { stored: ` ${followMarker} `, follows: true, own: null },
    { stored: `${followMarker} and (Region = "North")`, follows: true, own: 'Region = "North"' },
    { stored: `${followMarker} and( )`, follows: true, own: null },
    { stored: `${followMarker} or (x = 1)`, follows: false, own: `${followMarker} or (x = 1)` },
  ])('reads the stored filter $stored', ({ stored, follows, own }) => {
    expect(splitFilter(stored)).toEqual({ follows, own });
  });

  it('notes under a message table which customer table its messages follow, and an older host elsewhere', () => {
    const grants = [
      { table: 'mail', display_name: 'Mail' },
      { table: 't_customers', display_name: 'Customers' },
    ];
    const customersOf = (table: string) => (table === 'mail' ? 't_customers' : table === 'notes' ? 't_gone' : null);
    const follows = (name: string) =>
      `Messages follow their customer. This role sees only the messages of the ${name} records it may see. It may add, change or delete messages only on the ${name} records it may change.`;
    expect(followNote({ table: 'mail', filter: followMarker }, grants, customersOf, en)).toBe(follows('Customers'));
    expect(followNote({ table: 'notes', filter: null }, grants, customersOf, en)).toBe(follows('t_gone'));
    expect(followNote({ table: 't_customers', filter: followMarker }, grants, customersOf, en)).toBe(en('people.followsCustomersOlder'));
    expect(followNote({ table: 't_customers', filter: 'City = "Oslo"' }, grants, customersOf, en)).toBeNull();
  });

  it('sends the marker around a typed test on a following table, the text itself elsewhere, and nothing for the same test', () => {
    expect(joinFilter(followMarker, 'Region = “North”')).toBe(`${followMarker} and (Region = “North”)`);
    expect(joinFilter(`${followMarker} and (Region = "North")`, '')).toBe(followMarker);
    expect(joinFilter(null, 'Balance > 0')).toBe('Balance > 0');
    expect(joinFilter('Balance > 0', '  ')).toBeNull();
    expect(joinFilter('Balance > 0', '  Balance > 0 ')).toBe('unchanged');
    expect(joinFilter(`${followMarker} and (a = 1)`, 'a = 1')).toBe('unchanged');
  });

  it('sets and clears one field of the field access, leaving the grant as stored', () => {
    const stored = { notes: 'hidden' as const };
    expect(withFieldAccess(stored, 'city', 'read_only')).toEqual({ notes: 'hidden', city: 'read_only' });
    expect(withFieldAccess(stored, 'notes', 'full')).toEqual({});
    expect(stored).toEqual({ notes: 'hidden' });
  });

  it('counts a password by characters as the engine does: 7 is short, 8 will do', () => {
    expect(passwordLongEnough('1234567')).toBe(false);
    expect(passwordLongEnough('12345678')).toBe(true);
    expect(passwordLongEnough('ééééééé😀')).toBe(true);
    expect(passwordLongEnough('😀😀😀😀')).toBe(false);
  });
});

describe('sign-in lines', () => {
  const entry = (outcome: SignIn['outcome'], login: string, at: string, extra: Partial<SignIn> = {}): SignIn => ({
    at,
    login,
    user_id: null,
    person: null,
    device_id: null,
    device_name: 'Front desk',
    outcome,
    address: '192.168.1.20',
    ...extra,
  });

  it('makes one line of refusals in a row for one login, told by the newest; successes and other logins split runs', () => {
    const entries = [
      entry('wrong_password', 'clerk', '2026-12-16 10:05:00', { address: '10.0.0.9' }),
      entry('wrong_password', 'clerk', '2026-12-16 10:04:00'),
      entry('wrong_password', 'clerk', '2026-12-16 10:03:00'),
      entry('wrong_password', 'boss', '2026-12-16 10:02:00'),
      entry('wrong_password', 'clerk', '2026-12-16 10:01:00'),
      entry('ok', 'clerk', '2026-12-16 09:00:00', { person: 'Clara' }),
      entry('ok', 'clerk', '2026-12-16 08:00:00', { person: 'Clara' }),
    ];
    const lines = groupSignIns(entries);
    expect(lines.map((l) => [l.entry.login, l.count])).toEqual([
      ['clerk', 3],
      ['boss', 1],
      ['clerk', 1],
      ['clerk', 1],
      ['clerk', 1],
    ]);
    expect(signInText(lines[0]!, 'today 10:05', en)).toBe('Wrong password for ‘clerk’ from 10.0.0.9, 3 times, today 10:05');
    expect(signInText(lines[1]!, 'today 10:02', en)).toBe('Wrong password for ‘boss’ from 192.168.1.20, today 10:02');
    expect(signInText(lines[3]!, 'today 09:00', en)).toBe('Clara signed in from Front desk, today 09:00');
  });

  it('says a computer that is not paired and an unknown address when the entry names neither', () => {
    const bare = groupSignIns([entry('ok', 'clerk', '2026-12-16 10:00:00', { device_name: null, address: null })]);
    expect(signInText(bare[0]!, 'now', en)).toBe('clerk signed in from a computer that is not paired, now');
    const tried = groupSignIns([entry('unknown_login', 'ghost', '2026-12-16 10:00:00', { device_name: null, address: null })]);
    expect(signInText(tried[0]!, 'now', en)).toBe('Sign-in tried as ‘ghost’, which is not an account, from an unknown address, now');
  });

  it('names the computer whose tries are throttled, and keeps two computers behind one address apart', () => {
    const lines = groupSignIns([
      entry('throttled', 'boss', '2026-12-16 10:05:00', { device_id: 4, device_name: 'Front desk', address: '127.0.0.1' }),
      entry('throttled', 'boss', '2026-12-16 10:04:00', { device_id: 4, device_name: 'Front desk', address: '127.0.0.1' }),
      entry('throttled', 'boss', '2026-12-16 10:03:00', { device_id: 5, device_name: 'Back room', address: '127.0.0.1' }),
      entry('throttled', 'boss', '2026-12-16 10:02:00', { device_id: null, device_name: null, address: '10.0.0.9' }),
    ]);
    expect(lines.map((l) => signInText(l, 'now', en))).toEqual([
      'Too many tries for ‘boss’ from Front desk at 127.0.0.1 — refused without checking, 2 times, now',
      'Too many tries for ‘boss’ from Back room at 127.0.0.1 — refused without checking, now',
      'Too many tries for ‘boss’ from 10.0.0.9 — refused without checking, now',
    ]);
  });
});

describe('the people store', () => {
  function engine(overrides: Record<string, (args: Record<string, unknown>) => Response> = {}) {
    let users = [user(7, 'clerk', 'Clara'), user(8, 'boss', 'Bea', 'Administrator')];
    return fakeHost({
      list_users: () => ({ response: 'users', data: users }),
      list_roles: () => ({ response: 'roles', data: roles }),
      list_devices: () => ({
        response: 'devices',
        data: [
          { id: 2, name: 'Till', paired_at: '2026-12-01 10:00:00', last_seen: null, revoked: true },
          { id: 1, name: 'Front desk', paired_at: '2026-12-01 09:00:00', last_seen: '2026-12-16 08:00:00', revoked: false },
        ],
      }),
      describe_role: (args) => ({
        response: 'role',
        data: { role: roles.find((r) => r.name === args.role)!, grants: [grant('orders', 'Orders'), grant('customers', 'Customers')] },
      }),
      create_user: (args) => {
        users = [...users, user(9, String(args.login), String(args.display_name))];
        return { response: 'user_id', data: 9 };
      },
      grant: () => ({ response: 'done' }),
      ...overrides,
    });
  }

  it('loads the three lists sorted and opens the first role that is not an administrator’s', async () => {
    const fake = engine();
    const store = new PeopleStore();
    await store.load();
    expect(store.users.map((u) => u.login)).toEqual(['boss', 'clerk']);
    expect(store.roles.map((r) => r.name)).toEqual(['Accounts', 'Administrator', 'User']);
    expect(store.devices.map((d) => d.name)).toEqual(['Front desk', 'Till']);
    expect(store.pairedDevices.map((d) => d.name)).toEqual(['Front desk']);
    expect(fake.named('describe_role').map((c) => c.args)).toEqual([{ role: 'User' }]);
    expect(store.detail?.grants.map((g) => g.display_name)).toEqual(['Customers', 'Orders']);
    expect([store.loading, store.loaded, store.error]).toEqual([false, true, null]);
  });

  it('keeps the lists and reports a failed load; a failed role opening goes to the action failure', async () => {
    let fail = false;
    engine({
      list_devices: () => {
        if (fail) throw { error: 'denied', data: { message: 'not yours' } };
        return { response: 'devices', data: [] };
      },
      describe_role: () => {
        throw { error: 'invalid', data: { message: 'there is no role called “Gone”' } };
      },
    });
    const store = new PeopleStore();
    await store.load();
    expect(store.users).toHaveLength(2);
    expect(store.actionError).not.toBeNull();
    fail = true;
    await store.load();
    expect(store.error).not.toBeNull();
    expect(store.users).toHaveLength(2);
    expect([store.loading, store.loaded]).toEqual([false, true]);
  });

  it('reloads only the users after adding one, and the open role after a grant', async () => {
    const fake = engine();
    const store = new PeopleStore();
    await store.load();
    fake.sent.length = 0;
    expect(await store.createUser('anna', 'Anna', 'long enough', 'User')).toBe(true);
    expect(fake.sent.map((c) => c.command)).toEqual(['create_user', 'list_users']);
    expect(store.users.map((u) => u.login)).toEqual(['anna', 'boss', 'clerk']);
    fake.sent.length = 0;
    expect(await store.grant('User', 'customers', { read: true, create: false, update: false, delete: false }, 'City = "Oslo"', { notes: 'hidden' })).toBe(
      true,
    );
    expect(fake.sent.map((c) => c.command)).toEqual(['grant', 'describe_role']);
    expect(fake.sent[0]!.args).toEqual({
      role: 'User',
      table: 'customers',
      permissions: { read: true, create: false, update: false, delete: false },
      filter: 'City = "Oslo"',
      field_access: { notes: 'hidden' },
    });
  });

  it('keeps a refused change as the action failure, with nothing reloaded and the store no longer busy', async () => {
    const fake = engine({
      create_user: () => {
        throw { error: 'invalid', data: { message: 'a password needs at least 8 characters', said: { key: 'people.shortPassword', params: {} } } };
      },
    });
    const store = new PeopleStore();
    await store.load();
    fake.sent.length = 0;
    expect(await store.createUser('clerk2', 'Clerk', '12345', 'User')).toBe(false);
    expect(fake.sent.map((c) => c.command)).toEqual(['create_user']);
    expect(store.busy).toBe(false);
    expect(String(JSON.stringify(store.actionError))).not.toContain('12345');
  });

  it('reloads everything on people_changed once loaded, opening the default role again', async () => {
    const fake = engine();
    const store = new PeopleStore();
    await store.noticed();
    expect(fake.sent).toEqual([]);
    await store.load();
    await store.openRole('Accounts');
    expect(store.detail?.role.name).toBe('Accounts');
    await store.noticed();
    expect(store.detail?.role.name).toBe('User');
  });
});

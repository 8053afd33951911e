// The in-browser engine's people commands: accounts, roles, grants, devices, sign-ins.
import type { TableGrant } from '../../../wire/generated/commands';
import { answer, done, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { conflict, invalid, refuse, said } from '../value/refusals';
import { releaseLocks } from '../ground/lockRelease';
import { grantKey } from '../ground/state';
import { checkedFieldAccess, checkedRecordFilter } from './grantFilter';
import { alignMessageGrants } from '../schema/messageGrants';
import { byBytes } from '../value/textOrder';

const SIGN_INS_PAGE = 50;
const ALL_RIGHTS = { read: true, create: true, update: true, delete: true };
const NO_RIGHTS = { read: false, create: false, update: false, delete: false };

function user(e: EngineCore, id: number) {
  const u = e.state.users.find((x) => x.id === id);
  if (!u) refuse(invalid(`no user with id ${id}`, said('people.noSuchUser', { id: String(id) })));
  return u;
}

function role(e: EngineCore, name: string) {
  const r = e.state.roles.find((x) => x.name === name);
  if (!r) refuse(invalid(`no role called '${name}'`, said('people.noSuchRole', { role: name })));
  return r;
}

// A person signed in may not suspend, re-role or delete the account they are signed in with; the
// person at the computer holding the file has no account and is never refused.
function refuseSelf(e: EngineCore, id: number, key: string, text: string): void {
  if (e.options.account === id) refuse(invalid(text, said(key)));
}

function password(text: string): void {
  if ([...text].length < 8) refuse(invalid('a password needs at least 8 characters', said('people.shortPassword')));
}

export const peopleHandlers = {
  // By name in byte order, as the file lists them; a sort that keeps equal names in id order.
  list_users: (e) =>
    answer(
      'users',
      [...e.state.users]
        .sort((x, y) => byBytes(x.display_name, y.display_name))
        .map((u) => ({ id: u.id, login: u.login, display_name: u.display_name, is_active: u.active, is_admin: u.admin, role: u.role })),
    ),
  create_user: (e, a) => {
    const login = a.login.trim();
    if (login === '') refuse(invalid('a user needs a login name', said('people.needsLogin')));
    if (a.display_name.trim() === '') refuse(invalid('a user needs a name', said('people.needsName')));
    password(a.password);
    const r = role(e, a.role);
    const holder = e.state.users.find((u) => u.login.toLowerCase() === login.toLowerCase());
    if (holder) refuse(conflict(`a user with the login '${holder.login}' already exists`, said('people.loginTaken', { login: holder.login })));
    const id = e.state.nextUserId++;
    e.state.users.push({ id, login, display_name: a.display_name.trim(), active: true, admin: r.is_admin, role: r.name });
    return answer('user_id', id);
  },
  // The password is judged before the account is looked for, as the host does.
  set_password: (e, a) => {
    password(a.password);
    user(e, Number(a.user_id));
    return done();
  },
  set_own_password: (e, a) => {
    if (!e.asUser) {
      refuse(
        invalid(
          'the person at the computer holding the file has no account of their own — passwords are set per account on the People screen',
          said('people.ownerHasNoAccount'),
        ),
      );
    }
    password(a.password);
    return done();
  },
  set_user_active: (e, a) => {
    const id = Number(a.user_id);
    refuseSelf(e, id, 'people.suspendSelf', 'you cannot suspend the account you are signed in with — ask another administrator, or do it on the host computer');
    const u = user(e, id);
    u.active = a.active;
    if (!a.active) releaseLocks(e, u.display_name);
    return done();
  },
  set_user_role: (e, a) => {
    refuseSelf(
      e,
      Number(a.user_id),
      'people.reroleSelf',
      'you cannot change your own role while signed in with it — ask another administrator, or do it on the host computer',
    );
    // The role is looked for before the account, as the host does.
    const r = role(e, a.role);
    const u = user(e, Number(a.user_id));
    u.role = r.name;
    u.admin = r.is_admin;
    return done();
  },
  delete_user: (e, a) => {
    const id = Number(a.user_id);
    refuseSelf(e, id, 'people.deleteSelf', 'you cannot delete the account you are signed in with — ask another administrator, or do it on the host computer');
    const u = user(e, id);
    e.state.users = e.state.users.filter((x) => x.id !== id);
    releaseLocks(e, u.display_name);
    return done();
  },
  list_roles: (e) =>
    answer(
      'roles',
      e.state.roles.map((r) => ({ ...r })),
    ),
  describe_role: (e, a) => {
    const r = role(e, a.role);
    // Tables in the byte order of their idents, as the file lists them.
    const tables = [...e.state.tables.values()].sort((x, y) => (x.def.ident < y.def.ident ? -1 : x.def.ident > y.def.ident ? 1 : 0));
    // Every table is listed: an administrator's with every right, a table the role holds no grant on with none.
    const grants: TableGrant[] = tables.map((t) => {
      const g = r.is_admin ? null : e.state.grants.get(grantKey(r.name, t.def.ident));
      const permissions = r.is_admin ? { ...ALL_RIGHTS } : g ? { ...g.permissions } : { ...NO_RIGHTS };
      return { table: t.def.ident, display_name: t.def.display_name, permissions, filter: g?.filter ?? null, field_access: { ...g?.field_access } };
    });
    return answer('role', { role: { ...r }, grants });
  },
  grant: (e, a) => {
    const t = e.table(a.table);
    const filter = checkedRecordFilter(t.def, a.filter);
    const fieldAccess = checkedFieldAccess(e, t, a.field_access ?? {});
    const r = role(e, a.role);
    e.state.grants.set(grantKey(r.name, t.def.ident), { permissions: { ...a.permissions }, filter, field_access: fieldAccess });
    // Message tables never give more than their customers' tables do.
    alignMessageGrants(e);
    return done();
  },
  grant_app: (e, a) => {
    const r = role(e, a.role);
    const app = e.state.apps.find((x) => x.name === a.app);
    if (!app) refuse(invalid(`no app called '${a.app}'`, said('apps.noSuch', { name: a.app })));
    for (const table of app.tables) {
      const key = grantKey(r.name, table);
      const was = e.state.grants.get(key);
      e.state.grants.set(key, { permissions: { ...a.permissions }, filter: was?.filter ?? null, field_access: { ...(was?.field_access ?? {}) } });
    }
    alignMessageGrants(e);
    return done();
  },
  list_devices: (e) =>
    answer(
      'devices',
      e.state.devices.map((d) => ({ ...d })),
    ),
  revoke_device: (e, a) => {
    const d = e.state.devices.find((x) => x.id === Number(a.device_id));
    if (!d) refuse(invalid(`no device with id ${Number(a.device_id)}`, said('people.noSuchDevice', { id: String(a.device_id) })));
    d.revoked = true;
    return done();
  },
  sign_ins: (e, a) => {
    const since = a.since ?? null;
    const all = e.state.signIns.filter((s) => since === null || s.at >= since).reverse();
    const start = (a.page ?? 0) * SIGN_INS_PAGE;
    return answer('sign_ins', { entries: all.slice(start, start + SIGN_INS_PAGE), more: all.length > start + SIGN_INS_PAGE });
  },
} satisfies Partial<Handlers>;

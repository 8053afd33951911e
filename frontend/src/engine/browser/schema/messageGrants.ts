// A message table's grants following its customers' table, as the host keeps them: copied from the
// customers' grants when it is set up, and after every grant narrowed to what the customers' grant
// allows, with a marker in the record filter where the role cannot read the customers whole.
import type { EngineCore } from '../ground/engineCore';
import { liveSetups } from './messageJoin';
import { grantKey, type GrantState } from '../ground/state';

/**
 * The record filter that stands for "this role's messages follow a customers' table it cannot read
 * whole". It compares two different texts, so read as a plain filter it shows no message; the sight
 * of a message table takes it off and narrows to the customers the role shows instead.
 */
export const MESSAGE_FOLLOW_MARKER = '"messages follow their customer" = "from 1.7.5"';

/** The filter that follows the customers and keeps the role's own filter (trimmed) inside it. */
export function joinMessageFilter(own: string | null): string {
  const trimmed = own?.trim() ?? '';
  return trimmed === '' ? MESSAGE_FOLLOW_MARKER : `${MESSAGE_FOLLOW_MARKER} and (${trimmed})`;
}

/** The inverse of joinMessageFilter; any other text is an own filter that does not follow. */
export function splitMessageFilter(filter: string): { follows: boolean; own: string | null } {
  const trimmed = filter.trim();
  const plain = { follows: false, own: trimmed === '' ? null : trimmed };
  if (trimmed === MESSAGE_FOLLOW_MARKER) return { follows: true, own: null };
  if (trimmed.length <= MESSAGE_FOLLOW_MARKER.length || !trimmed.startsWith(MESSAGE_FOLLOW_MARKER)) return plain;
  let rest = trimmed.slice(MESSAGE_FOLLOW_MARKER.length).trim();
  if (!rest.startsWith('and')) return plain;
  rest = rest.slice(3).trim();
  if (rest.length < 2 || !rest.startsWith('(') || !rest.endsWith(')')) return plain;
  const inner = rest.slice(1, -1).trim();
  return { follows: true, own: inner === '' ? null : inner };
}

/** Every role's grant on the table, by role name. */
function grantsOn(e: EngineCore, table: string): [string, GrantState][] {
  return e.state.roles.flatMap((r): [string, GrantState][] => {
    const g = e.state.grants.get(grantKey(r.name, table));
    return g ? [[r.name, g]] : [];
  });
}

/**
 * Replaces the message table's grants by ones made from the customers': reading as they read, and
 * adding, changing and deleting messages as they change customers; marked to follow them where the
 * role cannot read them whole. Field access is not carried over.
 */
export function copyCustomerGrants(e: EngineCore, customers: string, table: string): void {
  for (const [role] of grantsOn(e, table)) e.state.grants.delete(grantKey(role, table));
  for (const [role, from] of grantsOn(e, customers)) {
    const { read, update } = from.permissions;
    const filter = !read || from.filter !== null ? MESSAGE_FOLLOW_MARKER : null;
    e.state.grants.set(grantKey(role, table), { permissions: { read, create: update, update, delete: update }, filter, field_access: {} });
  }
}

/** One role's grant on a message table, narrowed to its grant on the customers. */
function aligned(old: GrantState, customer: GrantState | undefined): GrantState {
  const read = customer?.permissions.read ?? false;
  const update = customer?.permissions.update ?? false;
  const own = old.filter !== null ? splitMessageFilter(old.filter).own : null;
  const filter = read && (customer?.filter ?? null) === null ? own : joinMessageFilter(own);
  const p = old.permissions;
  return { ...old, permissions: { read: p.read && read, create: p.create && update, update: p.update && update, delete: p.delete && update }, filter };
}

/** Narrows every message table's grants to what its customers' table allows. */
export function alignMessageGrants(e: EngineCore): void {
  for (const [table, m] of liveSetups(e)) {
    for (const [role, old] of grantsOn(e, table)) e.state.grants.set(grantKey(role, table), aligned(old, e.state.grants.get(grantKey(role, m.customers))));
  }
}

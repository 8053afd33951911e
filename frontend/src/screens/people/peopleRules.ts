// The people screen's rules that need no engine: sorting, role labels, permission boxes, the record filter
// beside the message-table marker, field access choices and the grouping of sign-in lines.
import type { Device, FieldAccessKind, Role, SignIn, TableGrant, TablePermissions, User } from '../../wire/generated/commands';
import type { Translate } from '../../i18n';

/** The shortest password the engine takes, counted in Unicode scalar values as the engine counts them. */
export const shortestPassword = 8;

export function passwordLongEnough(password: string): boolean {
  return [...password].length >= shortestPassword;
}

/** Sorts a copy in the page language: numbers by value, case and accents alike, then plainly by each key. */
export function sortByKeys<T>(items: readonly T[], code: string, first: (item: T) => string, second: (item: T) => string): T[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...items].sort(
    (a, b) => collator.compare(first(a), first(b)) || collator.compare(second(a), second(b)) || plain(second(a), second(b)) || plain(first(a), first(b)),
  );
}

export const sortUsers = (users: readonly User[], code: string) =>
  sortByKeys(
    users,
    code,
    (u) => u.display_name,
    (u) => u.login,
  );
export const sortRoles = (roles: readonly Role[], code: string) =>
  sortByKeys(
    roles,
    code,
    (r) => r.name,
    (r) => r.name,
  );
export const sortDevices = (devices: readonly Device[], code: string) =>
  sortByKeys(
    devices,
    code,
    (d) => d.name,
    (d) => String(d.id),
  );
export const sortGrants = (grants: readonly TableGrant[], code: string) =>
  sortByKeys(
    grants,
    code,
    (g) => g.display_name,
    (g) => g.table,
  );

/** The role opened at a full load: the engine's first role that is not an administrator's, else its first. */
export function defaultRole(roles: readonly Role[]): Role | null {
  return roles.find((r) => !r.is_admin) ?? roles[0] ?? null;
}

/** A role as the screen names it: administrators and the built-in User role by their page words. */
export function roleLabel(role: Pick<Role, 'name' | 'is_admin'>, t: Translate): string {
  if (role.is_admin) return t('people.administrator');
  if (role.name === 'User') return t('people.standard');
  return role.name;
}

export type Permission = keyof TablePermissions;

export const permissions: Permission[] = ['read', 'create', 'update', 'delete'];
/** The words of the permission boxes, one per permission. */
export const permissionKeys = permissions.map((p) => `people.may.${p}`);

/** One box clicked: seeing goes with every other right, and taking it away takes them all. */
export function flipPermission(current: TablePermissions, which: Permission): TablePermissions {
  const next = { ...current, [which]: !current[which] };
  if (which === 'read' && !next.read) return { read: false, create: false, update: false, delete: false };
  if (which !== 'read' && next[which]) next.read = true;
  return next;
}

/** The formula that says a message table's records follow the records of their customer table. */
export const followMarker = '"messages follow their customer" = "from 1.7.5"';

export interface SplitFilter {
  follows: boolean;
  /** The role's own test, shown in the filter field; null when there is none. */
  own: string | null;
}

export function splitFilter(stored: string | null): SplitFilter {
  const text = (stored ?? '').trim();
  if (text === followMarker) return { follows: true, own: null };
  if (text.startsWith(followMarker)) {
    const m = /^and\s*\(([\s\S]*)\)$/.exec(text.slice(followMarker.length).trim());
    if (m) {
      const own = m[1]!.trim();
      return { follows: true, own: own === '' ? null : own };
    }
  }
  return { follows: false, own: text === '' ? null : text };
}

/** The filter to send when the own test is typed anew, or `unchanged` when it says what it said. */
export function joinFilter(stored: string | null, typed: string): string | null | 'unchanged' {
  const split = splitFilter(stored);
  const own = typed.trim();
  if (own === (split.own ?? '')) return 'unchanged';
  if (split.follows) return own === '' ? followMarker : `${followMarker} and (${own})`;
  return own === '' ? null : own;
}

/** The note under a grant's filter: a message table's grant names the customer table its messages
 * follow (by its display name among the role's grants, else by its ident); a filter that still
 * carries the marker on a table that is no message table here was written by an older host. */
export function followNote(
  grant: Pick<TableGrant, 'table' | 'filter'>,
  grants: readonly Pick<TableGrant, 'table' | 'display_name'>[],
  customersOf: (table: string) => string | null,
  t: Translate,
): string | null {
  const customers = customersOf(grant.table);
  if (customers !== null) {
    const named = grants.find((g) => g.table === customers)?.display_name ?? customers;
    return t('people.followsCustomers', { table: named });
  }
  return splitFilter(grant.filter).follows ? t('people.followsCustomersOlder') : null;
}

export type AccessChoice = 'full' | FieldAccessKind;

/** The grant's field access with one field set: full access takes the field's entry out. */
export function withFieldAccess(access: Record<string, FieldAccessKind>, field: string, choice: AccessChoice): Record<string, FieldAccessKind> {
  const next = { ...access };
  if (choice === 'full') delete next[field];
  else next[field] = choice;
  return next;
}

export type AppLevel = 'see' | 'work' | 'everything' | 'nothing';

export const appLevelOrder: AppLevel[] = ['see', 'work', 'everything', 'nothing'];
/** The words of the levels offered when granting an app. */
export const appLevelKeys = appLevelOrder.map((l) => `people.grantApp.levels.${l}`);

export const appLevels: Record<AppLevel, TablePermissions> = {
  see: { read: true, create: false, update: false, delete: false },
  work: { read: true, create: true, update: true, delete: false },
  everything: { read: true, create: true, update: true, delete: true },
  nothing: { read: false, create: false, update: false, delete: false },
};

export interface SignInLine {
  entry: SignIn;
  count: number;
}

/** Refusals in a row for one login, of one kind and from one computer make one line, told by the newest of them. */
export function groupSignIns(entries: readonly SignIn[]): SignInLine[] {
  const lines: SignInLine[] = [];
  for (const entry of entries) {
    const last = lines[lines.length - 1];
    if (
      last &&
      last.entry.outcome !== 'ok' &&
      last.entry.outcome === entry.outcome &&
      last.entry.login === entry.login &&
      last.entry.device_id === entry.device_id
    ) {
      last.count += 1;
    } else {
      lines.push({ entry, count: 1 });
    }
  }
  return lines;
}

const outcomeKeys: Record<SignIn['outcome'], string> = {
  ok: 'signins.ok',
  wrong_password: 'signins.wrongPassword',
  unknown_login: 'signins.unknownLogin',
  suspended: 'signins.suspended',
  device_revoked: 'signins.deviceRevoked',
  throttled: 'signins.throttled',
};

/** One line of the sign-ins panel; `when` is the entry's time as the page tells it. */
export function signInText(line: SignInLine, when: string, t: Translate): string {
  const { entry, count } = line;
  const device = entry.device_name ?? t('signins.unknownDevice');
  // Throttled tries name the computer that keeps failing beside its address: desks behind one
  // address are told apart, and the person at the host sees which one to look at.
  const where =
    entry.outcome === 'throttled' && entry.device_name != null && entry.address != null
      ? t('signins.deskAt', { device: entry.device_name, address: entry.address })
      : (entry.address ?? entry.device_name ?? t('signins.unknownAddress'));
  return t(outcomeKeys[entry.outcome], {
    name: entry.person ?? entry.login,
    login: entry.login,
    device,
    where,
    when,
    count,
  });
}

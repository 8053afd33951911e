// The failures the in-browser engine answers, in the host's kinds, texts and message keys.
import type { CommandError, Said } from '../../../wire/generated/commands';

/** A message record with its parameters kept in name order, as the host writes them. */
export function said(key: string, params: Record<string, string> = {}): Said {
  const sorted: Record<string, string> = {};
  for (const name of Object.keys(params).sort()) sorted[name] = params[name] ?? '';
  return { key, params: sorted };
}

/** A nested message under `name`: its text, its key under `nameKey`, its params under `name.`. */
export function withPart(base: Said, name: string, text: string, part: Said | null): Said {
  const params: Record<string, string> = { ...base.params, [name]: text };
  if (part) {
    params[`${name}Key`] = part.key;
    for (const [p, v] of Object.entries(part.params)) params[`${name}.${p}`] = v;
  }
  return said(base.key, params);
}

/** A list under `name`: its items as `name.1`, `name.2`, ... (each with its own message when it has one) and their `count`. */
export function withList(base: Said, name: string, items: (string | { text: string; said: Said })[]): Said {
  let out = said(base.key, { ...base.params, count: String(items.length) });
  items.forEach(
    (item, i) => (out = typeof item === 'string' ? withPart(out, `${name}.${i + 1}`, item, null) : withPart(out, `${name}.${i + 1}`, item.text, item.said)),
  );
  return out;
}

/** The thrown form of a refusal, so a handler can stop anywhere; `execute` rejects with its value. */
export class Refusal {
  constructor(readonly error: CommandError) {}
}

export function refuse(error: CommandError): never {
  throw new Refusal(error);
}

/** Whether a check goes through without refusing; any other failure stands. */
export function passes(check: () => void): boolean {
  try {
    check();
    return true;
  } catch (failure) {
    if (failure instanceof Refusal) return false;
    throw failure;
  }
}

export const invalid = (message: string, s: Said | null, at?: number): CommandError =>
  at === undefined ? { error: 'invalid', data: { message, said: s } } : { error: 'invalid', data: { message, said: s, at } };
export const conflict = (what: string, s: Said | null, at?: number): CommandError =>
  at === undefined ? { error: 'conflict', data: { what, said: s } } : { error: 'conflict', data: { what, said: s, at } };
export const notFound = (what: string, s: Said | null): CommandError => ({ error: 'not_found', data: { what, said: s } });
export const denied = (action: string, s: Said | null): CommandError => ({ error: 'denied', data: { action, said: s } });
export const internal = (message: string): CommandError => ({ error: 'internal', data: { message } });

/** An error placed at one edit of a commit: `invalid` and `conflict` carry the edit's index. */
export function placedAt(error: CommandError, at: number): CommandError {
  if (error.error === 'invalid') return invalid(error.data.message, error.data.said, at);
  if (error.error === 'conflict') return conflict(error.data.what, error.data.said, at);
  return error;
}

export const noSuchTable = (table: string): CommandError => notFound(`table '${table}'`, said('schema.noSuchTable', { table }));

export const noSuchField = (field: string, table: string): CommandError =>
  invalid(`no field '${field}' in '${table}'`, said('schema.noSuchField', { field, table }));

export const schemaDenied = (): CommandError => denied('change the database schema', said('denied.schema'));
export const stylesDenied = (): CommandError => denied('change the text styles', said('denied.styles'));
export const administerDenied = (): CommandError => denied('manage users and devices', said('denied.administer'));

export const maintenanceClosed = (holder: string): CommandError =>
  invalid(`the database is closed for maintenance by ${holder} — you can look, but changes must wait until it reopens`, said('maintenance.closed', { holder }));

export const olderHost = (): CommandError =>
  invalid("The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.", said('net.olderHost'));

export const findSent = (): CommandError =>
  invalid(
    "This find compares a field with a variable. Only each person's own screen knows a variable's value, so the computer that holds the file can't work this find out. Run the find from Browse instead.",
    said('variable.findSent'),
  );

export function isCommandErrorValue(value: unknown): value is CommandError {
  return value !== null && typeof value === 'object' && typeof (value as { error?: unknown }).error === 'string' && 'data' in value;
}

/** The refusal of changing records in a table, named by its display name. */
export const changeRecordsDenied = (table: string): CommandError => denied(`change records in '${table}'`, said('denied.changeRecords', { table }));

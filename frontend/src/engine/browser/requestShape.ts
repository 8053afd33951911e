// Requests refused before any handler sees them, with the host's reader's texts: an unknown
// command, arguments missing or sent to a command that takes none, a required member missing, and
// a text or yes/no member of another type. The host reads the request's compact JSON text, so the
// place it names is worked out from the same text.
import type { ArgsOf, CommandError, CommandName } from '../generated/commands';
import { answerKinds } from '../generated/commands';
import { invalid } from './refusals';

type Tag<T> = [T] extends [string] ? 'text' : [T] extends [boolean] ? 'boolean' : 'any';
type RequiredKeys<T> = { [P in keyof T]-?: object extends Pick<T, P> ? never : P }[keyof T];
type Members<A> = [A] extends [undefined] ? null : { readonly [P in RequiredKeys<A>]: Tag<A[P]> };

// Each command's required members in the order the host declares them (the first one missing is
// the one named), with the kind checked for texts and yes/no values. The compiler holds this to the
// generated argument types: a member added, dropped or retyped there fails the type check here.
const required: { readonly [K in CommandName]: Members<ArgsOf<K>> } = {
  ping: { token: 'text' },
  describe_database: null,
  rename_database: { display_name: 'text' },
  set_share_on_open: { on: 'boolean' },
  list_tables: null,
  describe_table: { table: 'text' },
  create_table: { display_name: 'text', fields: 'any' },
  add_field: { table: 'text', field: 'any' },
  drop_field: { table: 'text', field: 'text' },
  check_formula: { table: 'text', formula: 'text' },
  add_unique_together: { table: 'text', fields: 'any' },
  drop_unique_together: { table: 'text', fields: 'any' },
  set_field_unique: { table: 'text', field: 'text' },
  clear_field_unique: { table: 'text', field: 'text' },
  set_field_required: { table: 'text', field: 'text', required: 'boolean' },
  set_field_rules: { table: 'text', field: 'text', rules: 'any' },
  list_choices: { table: 'text', field: 'text' },
  set_field_formatting: { table: 'text', field: 'text', formatting: 'any' },
  set_field_shown: { table: 'text', field: 'text', shown: 'any' },
  set_field_default: { table: 'text', field: 'text' },
  check_numbering: { table: 'text', field: 'text', counts: 'any' },
  number_records: { table: 'text', field: 'text' },
  drop_table: { table: 'text' },
  rename_table: { table: 'text', display_name: 'text' },
  set_table_folder: { table: 'text' },
  list_apps: null,
  save_app: { app: 'any' },
  delete_app: { name: 'text' },
  reorder_apps: { names: 'any' },
  rename_field: { table: 'text', field: 'text', display_name: 'text' },
  field_usage: { table: 'text', field: 'text' },
  reorder_fields: { table: 'text', fields: 'any' },
  check_field_type: { table: 'text', field: 'text', field_type: 'any' },
  change_field_type: { table: 'text', field: 'text', field_type: 'any' },
  export_csv: { table: 'text', path: 'text' },
  export_csv_text: { table: 'text' },
  query_rows: { table: 'text', limit: 'any' },
  found_ids: { table: 'text' },
  read_records: { table: 'text', ids: 'any' },
  locate_record: { table: 'text', id: 'any' },
  list_finds: { table: 'text' },
  save_find: { table: 'text', name: 'text', find: 'any' },
  delete_find: { table: 'text', name: 'text' },
  find_usage: { table: 'text', name: 'text' },
  list_forms: { table: 'text' },
  save_form: { table: 'text', form: 'any' },
  delete_form: { table: 'text', name: 'text' },
  list_grids: { table: 'text' },
  save_grid: { table: 'text', grid: 'any' },
  delete_grid: { table: 'text', name: 'text' },
  list_variables: { table: 'text' },
  save_variable: { table: 'text', name: 'text', field_type: 'any' },
  delete_variable: { table: 'text', ident: 'text' },
  variable_usage: { table: 'text', ident: 'text' },
  list_macros: { table: 'text' },
  save_macro: { table: 'text', macro: 'any' },
  delete_macro: { table: 'text', name: 'text' },
  macro_usage: { table: 'text', name: 'text' },
  list_reports: null,
  save_report: { report: 'any' },
  delete_report: { name: 'text' },
  run_report: { report: 'any' },
  run_query: { query: 'any' },
  list_pins: null,
  pin_report: { name: 'text' },
  unpin_report: { name: 'text' },
  list_queries: null,
  save_query: { name: 'text', query: 'any' },
  delete_query: { name: 'text' },
  query_usage: { name: 'text' },
  pin_query: { name: 'text' },
  unpin_query: { name: 'text' },
  list_styles: null,
  save_style: { style: 'any' },
  delete_style: { name: 'text' },
  list_relationships: null,
  save_relationship: { relationship: 'any' },
  delete_relationship: { name: 'text' },
  related_rows: { relationship: 'text', table: 'text', id: 'any', limit: 'any' },
  ensure_sort_index: { table: 'text', field: 'text' },
  commit_edit: { table: 'text', edits: 'any' },
  restore_deleted: { table: 'text', ids: 'any' },
  fill_field: { table: 'text', field: 'text', formula: 'text', expect: 'any' },
  list_users: null,
  create_user: { login: 'text', display_name: 'text', password: 'text', role: 'text' },
  set_password: { user_id: 'any', password: 'text' },
  set_own_password: { current: 'text', password: 'text' },
  set_user_active: { user_id: 'any', active: 'boolean' },
  set_user_role: { user_id: 'any', role: 'text' },
  delete_user: { user_id: 'any' },
  list_roles: null,
  describe_role: { role: 'text' },
  grant: { role: 'text', table: 'text', permissions: 'any' },
  grant_app: { role: 'text', app: 'text', permissions: 'any' },
  lock_record: { table: 'text', id: 'any' },
  unlock_record: { table: 'text', id: 'any' },
  catch_up: { seen: 'any' },
  enter_maintenance: {  },
  leave_maintenance: null,
  list_devices: null,
  revoke_device: { device_id: 'any' },
  record_history: { table: 'text', id: 'any' },
  table_history: { table: 'text' },
  sign_ins: {  },
  list_message_tables: null,
  set_up_messages: { setup: 'any' },
  read_messages: { table: 'text', files: 'any' },
  add_messages: { table: 'text', files: 'any' },
  read_original: { table: 'text', id: 'any' },
};

const commandNames = Object.keys(answerKinds) as CommandName[];
const known = new Set<string>(commandNames);

const variant = (name: string) => `Command::${name.replace(/(^|_)([a-z])/g, (_m, _u, c: string) => c.toUpperCase())}`;

/** How the host's reader names a value it did not expect. */
function found(value: unknown): string {
  if (value === null || value === undefined) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'bigint') return `integer \`${value}\``;
  if (typeof value === 'number') return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
  return Array.isArray(value) ? 'sequence' : 'map';
}

const bytes = (text: string) => new TextEncoder().encode(text).length;

/**
 * The request's refusal, or null when it is well formed. The host places a fault in the arguments
 * at their last byte (an unknown name sent without arguments at the name's), and missing arguments
 * at the request's closing brace.
 */
export function malformed(request: unknown): CommandError | null {
  if (request === null || typeof request !== 'object' || Array.isArray(request)) return null;
  const { command, args } = request as { command?: unknown; args?: unknown };
  if (typeof command !== 'string') return null;
  const text = JSON.stringify(request, (_k, v: unknown) => (typeof v === 'bigint' ? Number(v) : v));
  const argsEnd = () => {
    if (args === undefined) return bytes(text) - 1;
    const key = `"args":`;
    const serialised = JSON.stringify(args, (_k, v: unknown) => (typeof v === 'bigint' ? Number(v) : v));
    const start = text.lastIndexOf(key + serialised);
    return start < 0 ? bytes(text) : bytes(text.slice(0, start + key.length)) + bytes(serialised);
  };
  const refused = (message: string, column: number) => invalid(`invalid request: ${message} at line 1 column ${column}`, null);
  if (!known.has(command)) {
    const names = commandNames.map((n) => `\`${n}\``).join(', ');
    return refused(`unknown variant \`${command}\`, expected one of ${names}`, argsEnd());
  }
  const members = required[command as CommandName] as Readonly<Record<string, 'text' | 'boolean' | 'any'>> | null;
  if (members === null) {
    return args === undefined || args === null ? null : refused(`invalid type: ${found(args)}, expected unit variant ${variant(command)}`, argsEnd());
  }
  if (args === undefined) return refused('missing field `args`', bytes(text));
  if (args === null || typeof args !== 'object' || Array.isArray(args)) {
    return refused(`invalid type: ${found(args)}, expected struct variant ${variant(command)}`, argsEnd());
  }
  const sent = args as Record<string, unknown>;
  for (const [name, value] of Object.entries(sent)) {
    const kind = members[name];
    if (value === undefined) continue;
    if (kind === 'text' && typeof value !== 'string') return refused(`invalid type: ${found(value)}, expected a string`, argsEnd());
    if (kind === 'boolean' && typeof value !== 'boolean') return refused(`invalid type: ${found(value)}, expected a boolean`, argsEnd());
  }
  for (const name of Object.keys(members)) if (sent[name] === undefined) return refused(`missing field \`${name}\``, argsEnd());
  return null;
}

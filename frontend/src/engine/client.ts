// The engine client: the one object through which every screen and store of the page asks the engine.
import type { App, Command, FieldType, RecordEdit, Relationship, Response, Value } from './protocol';
import type { AnswerOf, ArgsOf, CommandName, Shown, Whole } from './generated/commands';
import { answerKinds } from './generated/commands';
import { HostError, expectAnswer, toHostError } from './errors';
import { dropVariablePlaceholders, unwrapFormVariableSteps, unwrapMacro } from './designs';
import { wholeInRange } from '../values/whole';

/** Sends one engine request and resolves with the answer or rejects with what the host answered. */
export interface HostAdapter {
  execute(command: Command): Promise<Response>;
}

type Rec = Record<string, unknown>;

/** The arguments a command's call takes: none for the kinds without. */
type CallArgs<K extends CommandName> = ArgsOf<K> extends undefined ? [] : [args: ArgsOf<K>];

/** The display wish of `setFieldShown`. */
export interface ShownWish {
  separator?: boolean;
  date?: 'day' | 'month_year' | 'year';
}

export class EngineClient {
  constructor(readonly host: HostAdapter) {}

  /** Sends a request; any failure becomes a HostError. */
  async run(command: Command): Promise<Response> {
    try {
      return await this.host.execute(command);
    } catch (failure) {
      throw toHostError(failure, command);
    }
  }

  /** Runs one engine command: its arguments and its answer typed by the command table. */
  call<K extends CommandName>(command: K, ...args: CallArgs<K>): Promise<AnswerOf<K>> {
    return this.send(command, args[0]);
  }

  /** The same for arguments the page holds only loosely (finds, sorts and designs it passes on). */
  private async send<K extends CommandName>(command: K, args: object | undefined): Promise<AnswerOf<K>> {
    const request: Command = args === undefined ? { command } : { command, args: { ...args } };
    const response = expectAnswer(await this.run(request), answerKinds[command]);
    // The answer is of the kind the command table names for the command, so its data is that kind's.
    return response.data as AnswerOf<K>;
  }

  private async done<K extends CommandName>(command: K, ...args: CallArgs<K>): Promise<void> {
    await this.call(command, ...args);
  }

  private async doneLoose<K extends CommandName>(command: K, args: object): Promise<void> {
    await this.send(command, args);
  }

  // Database and tables.
  info = () => this.call('describe_database');
  tables = () => this.call('list_tables');
  table = (table: string) => this.call('describe_table', { table });
  createTable = (display_name: string, fields: unknown[]) =>
    this.send('create_table', { display_name, fields });
  renameTable = (table: string, display_name: string) =>
    this.call('rename_table', { table, display_name });
  renameDatabase = (display_name: string) => this.done('rename_database', { display_name });
  setShareOnOpen = (on: boolean) => this.done('set_share_on_open', { on });
  dropTable = (table: string) => this.done('drop_table', { table });
  setTableFolder = (table: string, folder: string | null) =>
    this.call('set_table_folder', { table, folder });

  // Fields.
  addField = (table: string, field: unknown) => this.send('add_field', { table, field });
  renameField = (table: string, field: string, display_name: string) =>
    this.call('rename_field', { table, field, display_name });
  dropField = (table: string, field: string) => this.call('drop_field', { table, field });
  checkFormula = (table: string, formula: string) => this.call('check_formula', { table, formula });
  addUniqueTogether = (table: string, fields: string[]) =>
    this.call('add_unique_together', { table, fields });
  dropUniqueTogether = (table: string, fields: string[]) =>
    this.call('drop_unique_together', { table, fields });
  setFieldUnique = (table: string, field: string) => this.call('set_field_unique', { table, field });
  clearFieldUnique = (table: string, field: string) =>
    this.call('clear_field_unique', { table, field });
  setFieldRequired = (table: string, field: string, required: boolean) =>
    this.call('set_field_required', { table, field, required });
  setFieldRules = (table: string, field: string, rules: unknown[]) =>
    this.send('set_field_rules', { table, field, rules });
  setFieldFormatting = (table: string, field: string, formatting: unknown[]) =>
    this.send('set_field_formatting', { table, field, formatting });
  setFieldShown = (table: string, field: string, shown: ShownWish, field_type: FieldType) =>
    this.send('set_field_shown', { table, field, shown: shownFor(shown, field_type), field_type });
  setFieldDefault = (table: string, field: string, default_value: unknown, counts: Rec | null = null) =>
    this.send('set_field_default', { table, field, default_value, counts: countsOf(counts) });
  checkNumbering = (table: string, field: string, counts: Rec) =>
    this.send('check_numbering', { table, field, counts });
  numberRecords = (table: string, field: string) => this.call('number_records', { table, field });
  listChoices = (table: string, field: string) => this.call('list_choices', { table, field });
  fieldUsage = (table: string, field: string) => this.call('field_usage', { table, field });
  reorderFields = (table: string, fields: string[]) =>
    this.call('reorder_fields', { table, fields });
  checkFieldType = (table: string, field: string, field_type: FieldType, more: Rec = {}) =>
    this.send('check_field_type', { table, field, field_type, ...more });
  changeFieldType = (table: string, field: string, field_type: FieldType, more: Rec = {}) =>
    this.send('change_field_type', { table, field, field_type, ...more });
  checkCalculated = (table: string, field: string, field_type: FieldType, formula: string) =>
    this.checkFieldType(table, field, field_type, { formula });
  calculate = (table: string, field: string, field_type: FieldType, formula: string) =>
    this.changeFieldType(table, field, field_type, { formula });

  // Records.
  rows = (table: string, sort: unknown, offset: number, limit: number, find: unknown = null) =>
    this.send('query_rows', { table, sort, offset, limit, find });
  foundIds = (table: string, find: unknown, sort: unknown) =>
    this.send('found_ids', { table, find, sort });
  records = (table: string, ids: unknown[]) => this.send('read_records', { table, ids });
  locateRecord = async (table: string, id: number, find: unknown, sort: unknown, made: string | null = null) =>
    positionOf((await this.send('locate_record', { table, id, find, sort, made })).position);
  commit = async (table: string, edits: RecordEdit[]) => {
    await this.refuseBeyondI64(table, edits);
    return this.send('commit_edit', { table, edits });
  };
  restoreDeleted = (table: string, ids: unknown[]) =>
    this.send('restore_deleted', { table, ids });
  fillField = async (table: string, find: unknown, field: string, formula: string, expect: unknown) =>
    (await this.send('fill_field', { table, find, field, formula, expect })).changed;
  ensureSortIndex = (table: string, field: string) => this.done('ensure_sort_index', { table, field });
  exportCsv = async (table: string, find: unknown, sort: unknown, path: string, columns: string[] | null = null) =>
    (
      await this.send('export_csv', columns ? { table, find, sort, path, columns } : { table, find, sort, path })
    ).records;
  exportCsvText = (table: string, find: unknown, sort: unknown, columns: string[] | null = null) =>
    this.send('export_csv_text', columns ? { table, find, sort, columns } : { table, find, sort });
  lockRecord = (table: string, id: unknown) => this.send('lock_record', { table, id });
  unlockRecord = (table: string, id: unknown) => this.doneLoose('unlock_record', { table, id });
  recordHistory = (table: string, id: unknown) => this.send('record_history', { table, id });
  tableHistory = (table: string, since: string | null = null, page = 0) =>
    this.call('table_history', { table, since, page });

  // Finds, forms, grids, variables and macros.
  finds = async (table: string) =>
    (await this.call('list_finds', { table })).map((saved) =>
      isRec(saved.find) ? { ...saved, find: dropVariablePlaceholders(saved.find) } : saved,
    );
  saveFind = (table: string, name: string, find: unknown, rename_from: string | null = null) =>
    this.doneLoose('save_find', { table, name, find, rename_from });
  findUsage = (table: string, name: string) => this.call('find_usage', { table, name });
  deleteFind = (table: string, name: string) => this.done('delete_find', { table, name });
  // The list wraps each design with its times, so the steps to unwrap are those of the inner design.
  forms = async (table: string) =>
    (await this.call('list_forms', { table })).map((saved) =>
      isRec(saved.form) ? { ...saved, form: unwrapFormVariableSteps(saved.form) } : saved,
    );
  saveForm = async (table: string, form: Rec, rename_from: string | null = null) =>
    unwrapFormVariableSteps(await this.send('save_form', { table, form, rename_from }));
  deleteForm = (table: string, name: string) => this.done('delete_form', { table, name });
  grids = (table: string) => this.call('list_grids', { table });
  saveGrid = (table: string, grid: unknown, rename_from: string | null = null) =>
    this.send('save_grid', { table, grid, rename_from });
  deleteGrid = async (table: string, name: string) =>
    (await this.call('delete_grid', { table, name })).steps;
  variables = (table: string) => this.call('list_variables', { table });
  saveVariable = (table: string, ident: string | null, name: string, field_type: FieldType, starts: Value | null) =>
    this.send('save_variable', { table, ident, name, field_type, starts });
  deleteVariable = (table: string, ident: string) => this.done('delete_variable', { table, ident });
  variableUsage = (table: string, ident: string) =>
    this.call('variable_usage', { table, ident });
  macros = async (table: string) =>
    (await this.call('list_macros', { table })).map((saved) =>
      isRec(saved.macro) ? { ...saved, macro: unwrapMacro(saved.macro) } : saved,
    );
  saveMacro = async (table: string, macro: Rec, rename_from: string | null = null) =>
    unwrapMacro(await this.send('save_macro', { table, macro, rename_from }));
  deleteMacro = (table: string, name: string) => this.done('delete_macro', { table, name });
  macroUsage = (table: string, name: string) => this.call('macro_usage', { table, name });

  // Reports, queries, styles, apps and relationships.
  reports = () => this.call('list_reports');
  saveReport = (report: unknown, folder: string | null, rename_from: string | null = null) =>
    this.send('save_report', { report, folder, rename_from });
  deleteReport = (name: string) => this.done('delete_report', { name });
  runReport = (report: Rec, answers: unknown[] = [], found: unknown = null) =>
    this.send('run_report', reportArgs(report, answers, found));
  pins = () => this.call('list_pins');
  pinReport = (name: string) => this.call('pin_report', { name });
  unpinReport = (name: string) => this.call('unpin_report', { name });
  queries = () => this.call('list_queries');
  runQuery = (query: unknown) => this.send('run_query', { query });
  saveQuery = (name: string, query: unknown, rename_from: string | null = null) =>
    this.doneLoose('save_query', { name, query, rename_from });
  deleteQuery = (name: string) => this.done('delete_query', { name });
  queryUsage = (name: string) => this.call('query_usage', { name });
  pinQuery = (name: string) => this.call('pin_query', { name });
  unpinQuery = (name: string) => this.call('unpin_query', { name });
  styles = () => this.call('list_styles');
  saveStyle = (style: unknown, rename_from: string | null = null) =>
    this.send('save_style', { style, rename_from });
  deleteStyle = (name: string) => this.done('delete_style', { name });
  apps = () => this.call('list_apps');
  saveApp = (app: App, rename_from: string | null = null) =>
    this.call('save_app', { app, rename_from });
  deleteApp = (name: string) => this.call('delete_app', { name });
  reorderApps = (names: string[]) => this.call('reorder_apps', { names });
  relationships = () => this.call('list_relationships');
  saveRelationship = (relationship: Relationship) =>
    this.call('save_relationship', { relationship });
  deleteRelationship = (name: string, take_dependants = false) =>
    this.done('delete_relationship', { name, take_dependants });
  relatedRows = (relationship: string, table: string, id: unknown, sort: unknown[] = [], offset = 0, limit = 50) =>
    this.send('related_rows', { relationship, table, id, sort, offset, limit });

  // People, devices, news and maintenance.
  users = () => this.call('list_users');
  roles = () => this.call('list_roles');
  role = (role: string) => this.call('describe_role', { role });
  createUser = (login: string, display_name: string, password: string, role: string) =>
    this.call('create_user', { login, display_name, password, role });
  setPassword = (user_id: unknown, password: string) => this.doneLoose('set_password', { user_id, password });
  setOwnPassword = (current: string, password: string) => this.done('set_own_password', { current, password });
  setUserActive = (user_id: unknown, active: boolean) => this.doneLoose('set_user_active', { user_id, active });
  setUserRole = (user_id: unknown, role: string) => this.doneLoose('set_user_role', { user_id, role });
  deleteUser = (user_id: unknown) => this.doneLoose('delete_user', { user_id });
  grant = (role: string, table: string, permissions: unknown, filter: unknown = null, field_access: Rec = {}) =>
    this.doneLoose('grant', { role, table, permissions, filter, field_access });
  grantApp = (role: string, app: string, permissions: unknown) => this.doneLoose('grant_app', { role, app, permissions });
  devices = () => this.call('list_devices');
  revokeDevice = (device_id: unknown) => this.doneLoose('revoke_device', { device_id });
  signIns = (since: string | null = null, page = 0) => this.call('sign_ins', { since, page });
  catchUp = (seen: number | bigint) => this.call('catch_up', { seen });
  enterMaintenance = (force: boolean) => this.call('enter_maintenance', { force });
  leaveMaintenance = () => this.call('leave_maintenance');

  // Mail message tables.
  messageTables = () => this.call('list_message_tables');
  setUpMessages = (setup: unknown) => this.send('set_up_messages', { setup });
  readMessages = (table: string, files: unknown[], record: unknown) =>
    this.send('read_messages', { table, files, record });
  addMessages = (table: string, files: unknown[], record: unknown) =>
    this.send('add_messages', { table, files, record });
  readOriginal = (table: string, id: unknown) => this.send('read_original', { table, id });

  /** Refuses, before sending, an integer edit given as text beyond the signed 64-bit range. */
  async refuseBeyondI64(table: string, edits: RecordEdit[]): Promise<void> {
    for (const edit of edits) {
      if (edit.edit === 'delete' || !edit.values) continue;
      for (const [field, value] of Object.entries(edit.values)) {
        if (value.type !== 'integer' || typeof value.value !== 'string') continue;
        const got = value.value.trim();
        if (wholeInRange(got)) continue;
        const definition = await this.table(table);
        const name = definition.fields.find((f) => f.ident === field)?.display_name ?? field;
        throw toHostError({
          error: 'invalid',
          data: {
            message: `'${got}' is out of range for ${name}`,
            said: { key: 'value.outOfRange', params: { field: name, got } },
          },
        });
      }
    }
  }
}

function isRec(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** A place in a table: a table never holds 2^53 records, so it is a plain number. */
function positionOf(position: Whole | null): number | null {
  return position === null ? null : Number(position);
}

function shownFor(wish: ShownWish, type: FieldType): Shown {
  const shown: Shown = {};
  const plainNumber =
    type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
  if (wish.separator === false && plainNumber) shown.separator = false;
  if ((wish.date === 'year' || wish.date === 'month_year') && type.kind === 'date') shown.date = wish.date;
  return shown;
}

function countsOf(counter: Rec | null): Rec | null {
  if (!counter) return null;
  return { start: counter.start, step: counter.step, letters: counter.letters, digits: counter.digits };
}

function reportArgs(report: Rec, answers: unknown[], found: unknown): Rec {
  const onFound = report.found_set === true || (report.records === 'all' && report.every_record !== true);
  if (found !== null && found !== undefined && onFound) return { report: { ...report, found_set: true }, answers, found };
  return { report, answers };
}

let client: EngineClient | null = null;

/** Hands the page's host adapter over; the engine client is built around it. */
export function provideHost(adapter: HostAdapter | null): void {
  client = adapter ? new EngineClient(adapter) : null;
}

/** The page's one engine client. */
export function engineClient(): EngineClient {
  if (!client) throw new Error('no host has been provided');
  return client;
}

export { HostError };

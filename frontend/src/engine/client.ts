// The engine client: the one object through which every screen and store of the page asks the engine.
import type { Command, Response } from './protocol';
import type {
  AnswerOf,
  App,
  ArgsOf,
  CommandName,
  Counter,
  FieldAccessKind,
  FieldDefault,
  FieldTypeInput,
  FindInput,
  FormInput,
  GridInput,
  Highlight,
  MacroInput,
  MessageFile,
  MessageSetup,
  NewField,
  QueryInput,
  Relationship,
  ReportInput,
  RowEdit,
  RuleInput,
  Shown,
  SortKeyInput,
  StyleInput,
  TablePermissions,
  Value,
  Whole,
} from './generated/commands';
import { answerKinds } from './generated/commands';
import { HostError, expectAnswer, toHostError } from './errors';
import { dropVariablePlaceholders, unwrapEach, unwrapFormVariableSteps, unwrapMacro } from './designs';
import { wholeInRange } from '../values/whole';

/** Sends one engine request and resolves with the answer or rejects with what the host answered. */
export interface HostAdapter {
  execute(command: Command): Promise<Response>;
}

/** The members of a type change besides the new type: a formula to calculate, or keeping values. */
type TypeChangeMore = Pick<ArgsOf<'check_field_type'>, 'formula' | 'keep_values'>;

/** The arguments a command's call takes: none for the kinds without. */
type CallArgs<K extends CommandName> = ArgsOf<K> extends undefined ? [] : [args: ArgsOf<K>];

/** The display wish of `setFieldShown`: what the person chose, before what the field's type allows. */
export type ShownWish = Shown;

/** The request of one command; the command table pairs each name with its arguments. */
function requestOf<K extends CommandName>(command: K, args: ArgsOf<K> | undefined): Command {
  // TypeScript cannot follow a generic name to its one member of the union, so the pairing the
  // signature already checked is stated once here.
  return (args === undefined ? { command } : { command, args: { ...args } }) as Command;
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
  async call<K extends CommandName>(command: K, ...args: CallArgs<K>): Promise<AnswerOf<K>> {
    const response = expectAnswer(await this.run(requestOf(command, args[0])), answerKinds[command]);
    // The answer is of the kind the command table names for the command, so its data is that kind's.
    return response.data as AnswerOf<K>;
  }

  private async done<K extends CommandName>(command: K, ...args: CallArgs<K>): Promise<void> {
    await this.call(command, ...args);
  }

  // Database and tables.
  info = () => this.call('describe_database');
  tables = () => this.call('list_tables');
  table = (table: string) => this.call('describe_table', { table });
  createTable = (display_name: string, fields: NewField[]) => this.call('create_table', { display_name, fields });
  renameTable = (table: string, display_name: string) => this.call('rename_table', { table, display_name });
  renameDatabase = (display_name: string) => this.done('rename_database', { display_name });
  setShareOnOpen = (on: boolean) => this.done('set_share_on_open', { on });
  dropTable = (table: string) => this.done('drop_table', { table });
  setTableFolder = (table: string, folder: string | null) => this.call('set_table_folder', { table, folder });

  // Fields.
  addField = (table: string, field: NewField) => this.call('add_field', { table, field });
  renameField = (table: string, field: string, display_name: string) => this.call('rename_field', { table, field, display_name });
  dropField = (table: string, field: string) => this.call('drop_field', { table, field });
  checkFormula = (table: string, formula: string) => this.call('check_formula', { table, formula });
  addUniqueTogether = (table: string, fields: string[]) => this.call('add_unique_together', { table, fields });
  dropUniqueTogether = (table: string, fields: string[]) => this.call('drop_unique_together', { table, fields });
  setFieldUnique = (table: string, field: string) => this.call('set_field_unique', { table, field });
  clearFieldUnique = (table: string, field: string) => this.call('clear_field_unique', { table, field });
  setFieldRequired = (table: string, field: string, required: boolean) => this.call('set_field_required', { table, field, required });
  setFieldRules = (table: string, field: string, rules: RuleInput[]) => this.call('set_field_rules', { table, field, rules });
  setFieldFormatting = (table: string, field: string, formatting: Highlight[]) => this.call('set_field_formatting', { table, field, formatting });
  setFieldShown = (table: string, field: string, shown: ShownWish, field_type: FieldTypeInput) =>
    this.call('set_field_shown', { table, field, shown: shownFor(shown, field_type) });
  setFieldDefault = (table: string, field: string, default_value: FieldDefault | null, counts: Counter | null = null) =>
    this.call('set_field_default', { table, field, default_value, counts: countsOf(counts) });
  checkNumbering = (table: string, field: string, counts: Counter) => this.call('check_numbering', { table, field, counts });
  numberRecords = (table: string, field: string) => this.call('number_records', { table, field });
  listChoices = (table: string, field: string) => this.call('list_choices', { table, field });
  fieldUsage = (table: string, field: string) => this.call('field_usage', { table, field });
  reorderFields = (table: string, fields: string[]) => this.call('reorder_fields', { table, fields });
  checkFieldType = (table: string, field: string, field_type: FieldTypeInput, more: TypeChangeMore = {}) =>
    this.call('check_field_type', { table, field, field_type, ...more });
  changeFieldType = (table: string, field: string, field_type: FieldTypeInput, more: TypeChangeMore = {}) =>
    this.call('change_field_type', { table, field, field_type, ...more });
  checkCalculated = (table: string, field: string, field_type: FieldTypeInput, formula: string) => this.checkFieldType(table, field, field_type, { formula });
  calculate = (table: string, field: string, field_type: FieldTypeInput, formula: string) => this.changeFieldType(table, field, field_type, { formula });

  // Records.
  rows = (table: string, sort: SortKeyInput[], offset: number, limit: number, find: FindInput | null = null) =>
    this.call('query_rows', { table, sort, offset, limit, find });
  foundIds = (table: string, find: FindInput | null, sort: SortKeyInput[]) => this.call('found_ids', { table, find, sort });
  records = (table: string, ids: Whole[]) => this.call('read_records', { table, ids });
  locateRecord = async (table: string, id: Whole, find: FindInput | null, sort: SortKeyInput[], made: string | null = null) =>
    positionOf((await this.call('locate_record', { table, id, find, sort, made })).position);
  commit = async (table: string, edits: RowEdit[]) => {
    await this.refuseBeyondI64(table, edits);
    return this.call('commit_edit', { table, edits });
  };
  restoreDeleted = (table: string, ids: Whole[]) => this.call('restore_deleted', { table, ids });
  fillField = async (table: string, find: FindInput | null, field: string, formula: string, expect: Whole) =>
    (await this.call('fill_field', { table, find, field, formula, expect })).changed;
  ensureSortIndex = (table: string, field: string) => this.done('ensure_sort_index', { table, field });
  exportCsv = async (table: string, find: FindInput | null, sort: SortKeyInput[], path: string, columns: string[] | null = null) =>
    (await this.call('export_csv', columns ? { table, find, sort, path, columns } : { table, find, sort, path })).records;
  exportCsvText = (table: string, find: FindInput | null, sort: SortKeyInput[], columns: string[] | null = null) =>
    this.call('export_csv_text', columns ? { table, find, sort, columns } : { table, find, sort });
  lockRecord = (table: string, id: Whole) => this.call('lock_record', { table, id });
  unlockRecord = (table: string, id: Whole) => this.done('unlock_record', { table, id });
  recordHistory = (table: string, id: Whole) => this.call('record_history', { table, id });
  tableHistory = (table: string, since: string | null = null, page = 0) => this.call('table_history', { table, since, page });

  // Finds, forms, grids, variables and macros.
  finds = async (table: string) => (await this.call('list_finds', { table })).map((saved) => ({ ...saved, find: dropVariablePlaceholders(saved.find) }));
  saveFind = (table: string, name: string, find: FindInput, rename_from: string | null = null) => this.done('save_find', { table, name, find, rename_from });
  findUsage = (table: string, name: string) => this.call('find_usage', { table, name });
  deleteFind = (table: string, name: string) => this.done('delete_find', { table, name });
  // The list wraps each design with its times, so the steps to unwrap are those of the inner design.
  forms = async (table: string) => unwrapEach(await this.call('list_forms', { table }), 'form', unwrapFormVariableSteps);
  saveForm = async (table: string, form: FormInput, rename_from: string | null = null) =>
    unwrapFormVariableSteps(await this.call('save_form', { table, form, rename_from }));
  deleteForm = (table: string, name: string) => this.done('delete_form', { table, name });
  grids = (table: string) => this.call('list_grids', { table });
  saveGrid = (table: string, grid: GridInput, rename_from: string | null = null) => this.call('save_grid', { table, grid, rename_from });
  deleteGrid = async (table: string, name: string) => (await this.call('delete_grid', { table, name })).steps;
  variables = (table: string) => this.call('list_variables', { table });
  saveVariable = (table: string, ident: string | null, name: string, field_type: FieldTypeInput, starts: Value | null) =>
    this.call('save_variable', { table, ident, name, field_type, starts });
  deleteVariable = (table: string, ident: string) => this.done('delete_variable', { table, ident });
  variableUsage = (table: string, ident: string) => this.call('variable_usage', { table, ident });
  macros = async (table: string) => unwrapEach(await this.call('list_macros', { table }), 'macro', unwrapMacro);
  saveMacro = async (table: string, macro: MacroInput, rename_from: string | null = null) =>
    unwrapMacro(await this.call('save_macro', { table, macro, rename_from }));
  deleteMacro = (table: string, name: string) => this.done('delete_macro', { table, name });
  macroUsage = (table: string, name: string) => this.call('macro_usage', { table, name });

  // Reports, queries, styles, apps and relationships.
  reports = () => this.call('list_reports');
  saveReport = (report: ReportInput, folder: string | null, rename_from: string | null = null) => this.call('save_report', { report, folder, rename_from });
  deleteReport = (name: string) => this.done('delete_report', { name });
  runReport = (report: ReportInput, answers: Value[] = [], found: FindInput | null = null) => this.call('run_report', reportArgs(report, answers, found));
  pins = () => this.call('list_pins');
  pinReport = (name: string) => this.call('pin_report', { name });
  unpinReport = (name: string) => this.call('unpin_report', { name });
  queries = () => this.call('list_queries');
  runQuery = (query: QueryInput) => this.call('run_query', { query });
  saveQuery = (name: string, query: QueryInput, rename_from: string | null = null) => this.done('save_query', { name, query, rename_from });
  deleteQuery = (name: string) => this.done('delete_query', { name });
  queryUsage = (name: string) => this.call('query_usage', { name });
  pinQuery = (name: string) => this.call('pin_query', { name });
  unpinQuery = (name: string) => this.call('unpin_query', { name });
  styles = () => this.call('list_styles');
  saveStyle = (style: StyleInput, rename_from: string | null = null) => this.call('save_style', { style, rename_from });
  deleteStyle = (name: string) => this.done('delete_style', { name });
  apps = () => this.call('list_apps');
  saveApp = (app: App, rename_from: string | null = null) => this.call('save_app', { app, rename_from });
  deleteApp = (name: string) => this.call('delete_app', { name });
  reorderApps = (names: string[]) => this.call('reorder_apps', { names });
  relationships = () => this.call('list_relationships');
  saveRelationship = (relationship: Relationship) => this.call('save_relationship', { relationship });
  deleteRelationship = (name: string, take_dependants = false) => this.done('delete_relationship', { name, take_dependants });
  relatedRows = (relationship: string, table: string, id: Whole, sort: SortKeyInput[] = [], offset = 0, limit = 50) =>
    this.call('related_rows', { relationship, table, id, sort, offset, limit });

  // People, devices, news and maintenance.
  users = () => this.call('list_users');
  roles = () => this.call('list_roles');
  role = (role: string) => this.call('describe_role', { role });
  createUser = (login: string, display_name: string, password: string, role: string) => this.call('create_user', { login, display_name, password, role });
  setPassword = (user_id: Whole, password: string) => this.done('set_password', { user_id, password });
  setOwnPassword = (current: string, password: string) => this.done('set_own_password', { current, password });
  setUserActive = (user_id: Whole, active: boolean) => this.done('set_user_active', { user_id, active });
  setUserRole = (user_id: Whole, role: string) => this.done('set_user_role', { user_id, role });
  deleteUser = (user_id: Whole) => this.done('delete_user', { user_id });
  grant = (role: string, table: string, permissions: TablePermissions, filter: string | null = null, field_access: Record<string, FieldAccessKind> = {}) =>
    this.done('grant', { role, table, permissions, filter, field_access });
  grantApp = (role: string, app: string, permissions: TablePermissions) => this.done('grant_app', { role, app, permissions });
  devices = () => this.call('list_devices');
  revokeDevice = (device_id: Whole) => this.done('revoke_device', { device_id });
  signIns = (since: string | null = null, page = 0) => this.call('sign_ins', { since, page });
  catchUp = (seen: Whole) => this.call('catch_up', { seen });
  enterMaintenance = (force: boolean) => this.call('enter_maintenance', { force });
  leaveMaintenance = () => this.call('leave_maintenance');

  // Mail message tables.
  messageTables = () => this.call('list_message_tables');
  setUpMessages = (setup: MessageSetup) => this.call('set_up_messages', { setup });
  readMessages = (table: string, files: MessageFile[], record: Whole | null) => this.call('read_messages', { table, files, record });
  addMessages = (table: string, files: MessageFile[], record: Whole | null) => this.call('add_messages', { table, files, record });
  readOriginal = (table: string, id: Whole) => this.call('read_original', { table, id });

  /** Refuses, before sending, an integer edit given as text beyond the signed 64-bit range. */
  async refuseBeyondI64(table: string, edits: RowEdit[]): Promise<void> {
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

/** A place in a table: a table never holds 2^53 records, so it is a plain number. */
function positionOf(position: Whole | null): number | null {
  return position === null ? null : Number(position);
}

function shownFor(wish: ShownWish, type: FieldTypeInput): Shown {
  const shown: Shown = {};
  const plainNumber = type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
  if (wish.separator === false && plainNumber) shown.separator = false;
  if ((wish.date === 'year' || wish.date === 'month_year') && type.kind === 'date') shown.date = wish.date;
  return shown;
}

/** The numbering a field is given: its settings, never the next number the engine keeps. */
function countsOf(counter: Counter | null): Counter | null {
  if (!counter) return null;
  return { start: counter.start, step: counter.step, letters: counter.letters, digits: counter.digits };
}

/** A report over the browsed records runs on the found set the page holds; any other ignores it. */
function reportArgs(report: ReportInput, answers: Value[], found: FindInput | null): ArgsOf<'run_report'> {
  // A report that names no records covers them all, as the engine reads it.
  const all = report.records === undefined || report.records.records === 'all';
  const onFound = report.found_set === true || (all && report.every_record !== true);
  if (found !== null && onFound) return { report: { ...report, found_set: true }, answers, found };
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

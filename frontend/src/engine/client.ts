// The engine client: the one object through which every screen and store of the page asks the engine.
import type {
  App,
  Command,
  DatabaseInfo,
  FieldType,
  History,
  MaintenanceState,
  News,
  RecordEdit,
  Related,
  Relationship,
  Response,
  SavedFind,
  SavedForm,
  SavedGrid,
  SavedMacro,
  SavedQuery,
  SavedReport,
  TableDef,
  TableSummary,
  Value,
} from './protocol';
import type { FieldUsage, FormulaMeaning, TypeChange } from './schemaAnswers';
import { HostError, expectAnswer, toHostError } from './errors';
import { dropVariablePlaceholders, unwrapFormVariableSteps, unwrapMacro } from './designs';
import { wholeInRange } from '../values/whole';

/** Sends one engine request and resolves with the answer or rejects with what the host answered. */
export interface HostAdapter {
  execute(command: Command): Promise<Response>;
}

type Rec = Record<string, unknown>;
type Args = Rec | undefined;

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

  private async ask<T>(command: string, args: Args, answer: string): Promise<T> {
    const request: Command = args === undefined ? { command } : { command, args };
    const response = expectAnswer(await this.run(request), answer);
    return response.data as T;
  }

  private async done(command: string, args: Args): Promise<void> {
    await this.ask<unknown>(command, args, 'done');
  }

  // Database and tables.
  info = () => this.ask<DatabaseInfo>('describe_database', undefined, 'database');
  tables = () => this.ask<TableSummary[]>('list_tables', undefined, 'tables');
  table = (table: string) => this.ask<TableDef>('describe_table', { table }, 'table');
  createTable = (display_name: string, fields: unknown[]) =>
    this.ask<TableDef>('create_table', { display_name, fields }, 'table');
  renameTable = (table: string, display_name: string) =>
    this.ask<TableDef>('rename_table', { table, display_name }, 'table');
  renameDatabase = (display_name: string) => this.done('rename_database', { display_name });
  setShareOnOpen = (on: boolean) => this.done('set_share_on_open', { on });
  dropTable = (table: string) => this.done('drop_table', { table });
  setTableFolder = (table: string, folder: string | null) =>
    this.ask<TableDef>('set_table_folder', { table, folder }, 'table');

  // Fields.
  addField = (table: string, field: unknown) => this.ask<TableDef>('add_field', { table, field }, 'table');
  renameField = (table: string, field: string, display_name: string) =>
    this.ask<TableDef>('rename_field', { table, field, display_name }, 'table');
  dropField = (table: string, field: string) => this.ask<TableDef>('drop_field', { table, field }, 'table');
  checkFormula = (table: string, formula: string) => this.ask<FormulaMeaning>('check_formula', { table, formula }, 'formula');
  addUniqueTogether = (table: string, fields: string[]) =>
    this.ask<TableDef>('add_unique_together', { table, fields }, 'table');
  dropUniqueTogether = (table: string, fields: string[]) =>
    this.ask<TableDef>('drop_unique_together', { table, fields }, 'table');
  setFieldUnique = (table: string, field: string) => this.ask<TableDef>('set_field_unique', { table, field }, 'table');
  clearFieldUnique = (table: string, field: string) =>
    this.ask<TableDef>('clear_field_unique', { table, field }, 'table');
  setFieldRequired = (table: string, field: string, required: boolean) =>
    this.ask<TableDef>('set_field_required', { table, field, required }, 'table');
  setFieldRules = (table: string, field: string, rules: unknown[]) =>
    this.ask<TableDef>('set_field_rules', { table, field, rules }, 'table');
  setFieldFormatting = (table: string, field: string, formatting: unknown[]) =>
    this.ask<TableDef>('set_field_formatting', { table, field, formatting }, 'table');
  setFieldShown = (table: string, field: string, shown: ShownWish, field_type: FieldType) =>
    this.ask<TableDef>('set_field_shown', { table, field, shown: shownFor(shown, field_type), field_type }, 'table');
  setFieldDefault = (table: string, field: string, default_value: unknown, counts: Rec | null = null) =>
    this.ask<TableDef>('set_field_default', { table, field, default_value, counts: countsOf(counts) }, 'table');
  checkNumbering = (table: string, field: string, counts: Rec) =>
    this.ask<unknown>('check_numbering', { table, field, counts }, 'numbering');
  numberRecords = (table: string, field: string) => this.ask<unknown>('number_records', { table, field }, 'numbered');
  listChoices = (table: string, field: string) => this.ask<Value[]>('list_choices', { table, field }, 'choices');
  fieldUsage = (table: string, field: string) => this.ask<FieldUsage>('field_usage', { table, field }, 'usage');
  reorderFields = (table: string, fields: string[]) =>
    this.ask<TableDef>('reorder_fields', { table, fields }, 'table');
  checkFieldType = (table: string, field: string, field_type: FieldType, more: Rec = {}) =>
    this.ask<TypeChange>('check_field_type', { table, field, field_type, ...more }, 'conversion');
  changeFieldType = (table: string, field: string, field_type: FieldType, more: Rec = {}) =>
    this.ask<TypeChange>('change_field_type', { table, field, field_type, ...more }, 'conversion');
  checkCalculated = (table: string, field: string, field_type: FieldType, formula: string) =>
    this.checkFieldType(table, field, field_type, { formula });
  calculate = (table: string, field: string, field_type: FieldType, formula: string) =>
    this.changeFieldType(table, field, field_type, { formula });

  // Records.
  rows = (table: string, sort: unknown, offset: number, limit: number, find: unknown = null) =>
    this.ask<unknown>('query_rows', { table, sort, offset, limit, find }, 'rows');
  foundIds = (table: string, find: unknown, sort: unknown) =>
    this.ask<unknown>('found_ids', { table, find, sort }, 'ids');
  records = (table: string, ids: unknown[]) => this.ask<unknown>('read_records', { table, ids }, 'records');
  locateRecord = async (table: string, id: number, find: unknown, sort: unknown, made: string | null = null) =>
    (await this.ask<{ position: number | null }>('locate_record', { table, id, find, sort, made }, 'located'))
      .position;
  commit = async (table: string, edits: RecordEdit[]) => {
    await this.refuseBeyondI64(table, edits);
    return this.ask<unknown>('commit_edit', { table, edits }, 'committed');
  };
  restoreDeleted = (table: string, ids: unknown[]) =>
    this.ask<unknown>('restore_deleted', { table, ids }, 'committed');
  fillField = async (table: string, find: unknown, field: string, formula: string, expect: unknown) =>
    (await this.ask<{ changed: unknown }>('fill_field', { table, find, field, formula, expect }, 'filled')).changed;
  ensureSortIndex = (table: string, field: string) => this.done('ensure_sort_index', { table, field });
  exportCsv = async (table: string, find: unknown, sort: unknown, path: string, columns: string[] | null = null) =>
    (
      await this.ask<{ records: unknown }>(
        'export_csv',
        columns ? { table, find, sort, path, columns } : { table, find, sort, path },
        'exported',
      )
    ).records;
  exportCsvText = (table: string, find: unknown, sort: unknown, columns: string[] | null = null) =>
    this.ask<unknown>('export_csv_text', columns ? { table, find, sort, columns } : { table, find, sort }, 'csv_text');
  lockRecord = (table: string, id: unknown) => this.ask<unknown>('lock_record', { table, id }, 'lock');
  unlockRecord = (table: string, id: unknown) => this.done('unlock_record', { table, id });
  recordHistory = (table: string, id: unknown) => this.ask<History>('record_history', { table, id }, 'history');
  tableHistory = (table: string, since: string | null = null, page = 0) =>
    this.ask<History>('table_history', { table, since, page }, 'history');

  // Finds, forms, grids, variables and macros.
  finds = async (table: string) =>
    (await this.ask<SavedFind[]>('list_finds', { table }, 'finds')).map((saved) =>
      isRec(saved.find) ? { ...saved, find: dropVariablePlaceholders(saved.find) } : saved,
    );
  saveFind = (table: string, name: string, find: unknown, rename_from: string | null = null) =>
    this.done('save_find', { table, name, find, rename_from });
  findUsage = (table: string, name: string) => this.ask<unknown>('find_usage', { table, name }, 'find_usage');
  deleteFind = (table: string, name: string) => this.done('delete_find', { table, name });
  // The list wraps each design with its times, so the steps to unwrap are those of the inner design.
  forms = async (table: string) =>
    (await this.ask<(SavedForm & Rec)[]>('list_forms', { table }, 'forms')).map((saved) =>
      isRec(saved.form) ? { ...saved, form: unwrapFormVariableSteps(saved.form) } : saved,
    );
  saveForm = async (table: string, form: Rec, rename_from: string | null = null) =>
    unwrapFormVariableSteps(await this.ask<Rec>('save_form', { table, form, rename_from }, 'form'));
  deleteForm = (table: string, name: string) => this.done('delete_form', { table, name });
  grids = (table: string) => this.ask<SavedGrid[]>('list_grids', { table }, 'grids');
  saveGrid = (table: string, grid: unknown, rename_from: string | null = null) =>
    this.ask<unknown>('save_grid', { table, grid, rename_from }, 'grid');
  deleteGrid = async (table: string, name: string) =>
    (await this.ask<{ steps: unknown }>('delete_grid', { table, name }, 'grid_deleted')).steps;
  variables = (table: string) => this.ask<unknown>('list_variables', { table }, 'variables');
  saveVariable = (table: string, ident: string | null, name: string, field_type: FieldType, starts: Value | null) =>
    this.ask<unknown>('save_variable', { table, ident, name, field_type, starts }, 'variable');
  deleteVariable = (table: string, ident: string) => this.done('delete_variable', { table, ident });
  variableUsage = (table: string, ident: string) =>
    this.ask<unknown>('variable_usage', { table, ident }, 'variable_usage');
  macros = async (table: string) =>
    (await this.ask<SavedMacro[]>('list_macros', { table }, 'macros')).map((saved) =>
      isRec(saved.macro) ? { ...saved, macro: unwrapMacro(saved.macro) } : saved,
    );
  saveMacro = async (table: string, macro: Rec, rename_from: string | null = null) =>
    unwrapMacro(await this.ask<Rec>('save_macro', { table, macro, rename_from }, 'macro'));
  deleteMacro = (table: string, name: string) => this.done('delete_macro', { table, name });
  macroUsage = (table: string, name: string) => this.ask<unknown>('macro_usage', { table, name }, 'macro_usage');

  // Reports, queries, styles, apps and relationships.
  reports = () => this.ask<SavedReport[]>('list_reports', undefined, 'reports');
  saveReport = (report: unknown, folder: string | null, rename_from: string | null = null) =>
    this.ask<unknown>('save_report', { report, folder, rename_from }, 'report');
  deleteReport = (name: string) => this.done('delete_report', { name });
  runReport = (report: Rec, answers: unknown[] = [], found: unknown = null) =>
    this.ask<unknown>('run_report', reportArgs(report, answers, found), 'ran');
  pins = () => this.ask<unknown>('list_pins', undefined, 'pins');
  pinReport = (name: string) => this.ask<unknown>('pin_report', { name }, 'pins');
  unpinReport = (name: string) => this.ask<unknown>('unpin_report', { name }, 'pins');
  queries = () => this.ask<SavedQuery[]>('list_queries', undefined, 'queries');
  runQuery = (query: unknown) => this.ask<unknown>('run_query', { query }, 'tabulated');
  saveQuery = (name: string, query: unknown, rename_from: string | null = null) =>
    this.done('save_query', { name, query, rename_from });
  deleteQuery = (name: string) => this.done('delete_query', { name });
  queryUsage = (name: string) => this.ask<unknown>('query_usage', { name }, 'query_usage');
  pinQuery = (name: string) => this.ask<unknown>('pin_query', { name }, 'pins');
  unpinQuery = (name: string) => this.ask<unknown>('unpin_query', { name }, 'pins');
  styles = () => this.ask<unknown>('list_styles', undefined, 'styles');
  saveStyle = (style: unknown, rename_from: string | null = null) =>
    this.ask<unknown>('save_style', { style, rename_from }, 'style');
  deleteStyle = (name: string) => this.done('delete_style', { name });
  apps = () => this.ask<App[]>('list_apps', undefined, 'apps');
  saveApp = (app: App, rename_from: string | null = null) =>
    this.ask<App[]>('save_app', { app, rename_from }, 'apps');
  deleteApp = (name: string) => this.ask<App[]>('delete_app', { name }, 'apps');
  reorderApps = (names: string[]) => this.ask<App[]>('reorder_apps', { names }, 'apps');
  relationships = () => this.ask<Related[]>('list_relationships', undefined, 'relationships');
  saveRelationship = (relationship: Relationship) =>
    this.ask<Related>('save_relationship', { relationship }, 'relationship');
  deleteRelationship = (name: string, take_dependants = false) =>
    this.done('delete_relationship', { name, take_dependants });
  relatedRows = (relationship: string, table: string, id: unknown, sort: unknown[] = [], offset = 0, limit = 50) =>
    this.ask<unknown>('related_rows', { relationship, table, id, sort, offset, limit }, 'rows');

  // People, devices, news and maintenance.
  users = () => this.ask<unknown>('list_users', undefined, 'users');
  roles = () => this.ask<unknown>('list_roles', undefined, 'roles');
  role = (role: string) => this.ask<unknown>('describe_role', { role }, 'role');
  createUser = (login: string, display_name: string, password: string, role: string) =>
    this.ask<unknown>('create_user', { login, display_name, password, role }, 'user_id');
  setPassword = (user_id: unknown, password: string) => this.done('set_password', { user_id, password });
  setOwnPassword = (current: string, password: string) => this.done('set_own_password', { current, password });
  setUserActive = (user_id: unknown, active: boolean) => this.done('set_user_active', { user_id, active });
  setUserRole = (user_id: unknown, role: string) => this.done('set_user_role', { user_id, role });
  deleteUser = (user_id: unknown) => this.done('delete_user', { user_id });
  grant = (role: string, table: string, permissions: unknown, filter: unknown = null, field_access: Rec = {}) =>
    this.done('grant', { role, table, permissions, filter, field_access });
  grantApp = (role: string, app: string, permissions: unknown) => this.done('grant_app', { role, app, permissions });
  devices = () => this.ask<unknown>('list_devices', undefined, 'devices');
  revokeDevice = (device_id: unknown) => this.done('revoke_device', { device_id });
  signIns = (since: string | null = null, page = 0) => this.ask<unknown>('sign_ins', { since, page }, 'sign_ins');
  catchUp = (seen: number | bigint) => this.ask<News>('catch_up', { seen }, 'news');
  enterMaintenance = (force: boolean) => this.ask<MaintenanceState>('enter_maintenance', { force }, 'maintenance');
  leaveMaintenance = () => this.ask<MaintenanceState>('leave_maintenance', undefined, 'maintenance');

  // Mail message tables.
  messageTables = () => this.ask<unknown>('list_message_tables', undefined, 'message_tables');
  setUpMessages = (setup: unknown) => this.ask<unknown>('set_up_messages', { setup }, 'message_tables');
  readMessages = (table: string, files: unknown[], record: unknown) =>
    this.ask<unknown>('read_messages', { table, files, record }, 'messages_read');
  addMessages = (table: string, files: unknown[], record: unknown) =>
    this.ask<unknown>('add_messages', { table, files, record }, 'messages_read');
  readOriginal = (table: string, id: unknown) => this.ask<unknown>('read_original', { table, id }, 'original');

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

function shownFor(wish: ShownWish, type: FieldType): Record<string, unknown> {
  const shown: Record<string, unknown> = {};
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

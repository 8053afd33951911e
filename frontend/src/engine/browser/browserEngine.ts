// The in-browser engine: answers every engine command in memory with the host's shapes, texts and
// message keys, so the page runs without a back end (browser mode and the demo gallery).
import type {
  CommandName,
  EngineCommand,
  EngineResponse,
  FieldAccessKind,
  FieldDefault,
  FindInput,
  FormInput,
  MacroInput,
  NewField,
  QueryInput,
  ReportInput,
  Rule,
  SignIn,
  StyleInput,
  TablePermissions,
  Value,
  FieldTypeInput,
} from '../../wire/generated/commands';
import { answerKinds, commandFacts } from '../../wire/generated/commands';
import { EngineCore, type BrowserEngineOptions } from './ground/engineCore';
import type { Handler, Handlers } from './ground/handlerTypes';
import { databaseHandlers } from './databaseCommands';
import { schemaHandlers } from './schemaChange/schemaCommands';
import { recordHandlers } from './records/recordCommands';
import { designHandlers } from './designs/designCommands';
import { findHandlers } from './designs/findCommands';
import { macroHandlers } from './designs/macroCommands';
import { variableHandlers } from './designs/variableCommands';
import { reportHandlers } from './reports/reportCommands';
import { queryHandlers } from './reports/queryCommands';
import { relationshipHandlers } from './schemaChange/relationshipCommands';
import { peopleHandlers } from './people/peopleCommands';
import { messageHandlers } from './messages/messageCommands';
import { findsOfCommand } from '../commandFinds';
import { checkRoleGate } from './ground/roleGate';
import { checkStoredDesignGate } from './designs/designSight';
import { findUsesVariable } from './designs/findCheck';
import { adaptForOlderHost, below, minimumHostVersion, settleVersion } from './hostPlay';
import { findSent, internal, isCommandErrorValue, maintenanceClosed, olderHost, Refusal } from './value/refusals';
import { readRequest } from './requestShape';
import { formulaTable, variableInFormula } from './designs/variableUse';
import { addField, newTable, settleCalculated, tidyType } from './schemaChange/tableSchema';
import { grantKey, lockKey, FIXED_STAMP, type StoredRow, type TableState } from './ground/state';
import { formOf, macroOf, reportOf, styleOf } from './designs/designShapes';
import { plainCopy } from './value/plainCopy';
import { recordTest } from './records/recordSight';

export type { BrowserEngineOptions } from './ground/engineCore';

const handlers: Handlers = {
  ...databaseHandlers,
  ...schemaHandlers,
  ...relationshipHandlers,
  ...recordHandlers,
  ...designHandlers,
  ...findHandlers,
  ...variableHandlers,
  ...macroHandlers,
  ...reportHandlers,
  ...queryHandlers,
  ...peopleHandlers,
  ...messageHandlers,
};

/** Every command kind the handlers answer, which should be those of the command table one for one. */
export const browserCommandKinds = Object.keys(handlers) as CommandName[];

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class BrowserEngine extends EngineCore {
  constructor(options: BrowserEngineOptions = {}) {
    super(options);
  }

  recordTest(t: TableState): ((row: StoredRow) => boolean) | null {
    return recordTest(this, t);
  }

  /** One request as the host answers it: after the delay, the failure option and the version play. */
  async execute(command: EngineCommand): Promise<EngineResponse> {
    if (this.options.delay) await wait(this.options.delay);
    if (this.options.failing !== undefined) throw this.options.failing;
    const taken = readRequest(command);
    if ('refused' in taken) throw taken.refused;
    let sent = taken.read;
    if (this.options.hostVersion !== undefined) {
      const host = settleVersion(this.options.hostVersion);
      sent = adaptForOlderHost(sent, host);
      if (below(host, minimumHostVersion(sent))) throw olderHost();
    }
    let response: EngineResponse;
    try {
      response = this.handle(sent);
    } catch (failure) {
      const table = formulaTable(sent);
      if (failure instanceof Refusal && table !== null) throw variableInFormula(this.state.tables.get(table), failure.error) ?? failure.error;
      if (failure instanceof Refusal) throw failure.error;
      if (isCommandErrorValue(failure)) throw failure;
      throw internal(failure instanceof Error ? failure.message : String(failure));
    }
    const { notice } = commandFacts[sent.command];
    if (notice !== 'none') this.publish({ notice });
    return plainCopy(response);
  }

  /** The answer through the host's gates, in its order, and the command's handler; a refusal is thrown as a `Refusal`. */
  handle(command: EngineCommand): EngineResponse {
    checkRoleGate(this, command);
    const hold = this.state.maintenance;
    const facts = commandFacts[command.command];
    if (hold && !hold.mine && facts.held) throw new Refusal(maintenanceClosed(hold.holder));
    // The find being saved is kept as written: each screen works its variables out when it runs it.
    if (facts.finds !== 'saved' && (findsOfCommand(command.command, command.args) as FindInput[]).some(findUsesVariable)) throw new Refusal(findSent());
    checkStoredDesignGate(this, command);
    const handler = handlers[command.command] as Handler<CommandName>;
    return handler(this, plainCopy(command.args) as never);
  }

  // Seeding: a starting state built without the rights and maintenance gates. A wrong name in a
  // seed is a mistake in the program, thrown as an ordinary exception.

  private seeded<T>(work: () => T): T {
    try {
      return work();
    } catch (failure) {
      if (failure instanceof Refusal) throw new Error(`a seed was refused: ${JSON.stringify(failure.error)}`);
      throw failure;
    }
  }

  tableNamed(name: string): string {
    for (const t of this.state.tables.values()) if (t.def.display_name === name) return t.def.ident;
    throw new Error(`the seed names no table '${name}'`);
  }

  fieldNamed(table: string, name: string): string {
    const t = this.state.tables.get(table) ?? this.state.tables.get(this.tableNamed(table));
    const f = t?.def.fields.find((x) => x.display_name === name);
    if (!t || !f) throw new Error(`the seed names no field '${name}' in '${table}'`);
    return f.ident;
  }

  private seedTable(table: string) {
    const t = this.state.tables.get(table);
    if (!t) throw new Error(`the seed names no table '${table}'`);
    return t;
  }

  createTable(displayName: string, fields: NewField[]): string {
    return this.seeded(() => newTable(this, displayName, fields).def.ident);
  }

  seedField(table: string, field: NewField): string {
    return this.seeded(() => addField(this, this.seedTable(table), field).ident);
  }

  seedCalculated(table: string, displayName: string, formula: string): string {
    return this.seedField(table, { display_name: displayName, field_type: { kind: 'text' }, formula });
  }

  seedDefault(table: string, field: string, value: FieldDefault): void {
    this.seedTable(table).def.fields.find((f) => f.ident === field)!.default_value = value;
  }

  seedRules(table: string, field: string, rules: Rule[]): void {
    const f = this.seedTable(table).def.fields.find((x) => x.ident === field);
    if (!f) throw new Error(`the seed names no field '${field}' in '${table}'`);
    f.rules = rules;
  }

  seedUniqueTogether(table: string, fields: string[]): void {
    this.seedTable(table).def.unique_together.push([...fields]);
  }

  seedRows(table: string, rows: Record<string, Value>[]): number[] {
    const t = this.seedTable(table);
    return rows.map((values) => {
      for (const key of Object.keys(values)) if (!t.def.fields.some((f) => f.ident === key)) throw new Error(`the seed names no field '${key}' in '${table}'`);
      const id = t.nextId++;
      const kept: Record<string, Value> = {};
      for (const [k, v] of Object.entries(values)) if (v.type !== 'null') kept[k] = v;
      t.rows.push({
        id,
        version: 0,
        values: kept,
        audit: { created_at: FIXED_STAMP, created_by: this.state.author, updated_at: FIXED_STAMP, updated_by: this.state.author },
      });
      return id;
    });
  }

  seedRelationship(name: string, from: { table: string; fields: string[] }, to: { table: string; fields: string[] }): void {
    this.seedTable(from.table);
    this.seedTable(to.table);
    this.state.relationships.set(name, { name, from, to });
  }

  seedForm(table: string, form: FormInput): void {
    this.seedTable(table).forms.set(form.name, { design: formOf(form), created_at: FIXED_STAMP, updated_at: FIXED_STAMP });
  }

  seedFind(table: string, name: string, find: FindInput): void {
    this.seedTable(table).finds.set(name, { find, created_at: FIXED_STAMP });
  }

  seedMacro(table: string, macro: MacroInput): void {
    this.seedTable(table).macros.set(macro.name, { design: macroOf(macro), created_at: FIXED_STAMP, updated_at: FIXED_STAMP });
  }

  seedReport(report: ReportInput, folder: string | null = null): void {
    this.seedTable(report.table);
    this.state.reports.set(report.name, { design: reportOf(report), folder, created_at: FIXED_STAMP, updated_at: FIXED_STAMP });
  }

  seedStyle(style: StyleInput): void {
    this.state.styles.set(style.name, { design: styleOf(style), created_at: FIXED_STAMP, updated_at: FIXED_STAMP });
  }

  seedQuery(name: string, query: QueryInput): void {
    this.seedTable(query.table);
    this.state.queries.set(name, { design: query, created_at: FIXED_STAMP, updated_at: FIXED_STAMP });
  }

  seedPin(report: string): void {
    if (!this.state.reports.has(report)) throw new Error(`the seed pins no report '${report}'`);
    this.state.pins.reports.push(report);
  }

  seedQueryPin(query: string): void {
    if (!this.state.queries.has(query)) throw new Error(`the seed pins no query '${query}'`);
    this.state.pins.queries.push(query);
  }

  seedVariable(table: string, name: string, type: FieldTypeInput, starts: Value | null = null): string {
    const ident = '_var_' + name.toLowerCase().replace(/[^a-z0-9]+/g, '_');
    this.seedTable(table).variables.push({ ident, name, field_type: tidyType(type), ...(starts ? { starts } : {}) });
    return ident;
  }

  seedGrant(role: string, table: string, permissions: TablePermissions, fieldAccess: Record<string, FieldAccessKind> = {}, filter: string | null = null): void {
    if (!this.state.roles.some((r) => r.name === role)) throw new Error(`the seed names no role '${role}'`);
    this.seedTable(table);
    this.state.grants.set(grantKey(role, table), { permissions, filter, field_access: fieldAccess });
  }

  addUser(login: string, displayName: string, options: { admin?: boolean; active?: boolean; role?: string } = {}): number {
    const admin = options.admin ?? false;
    const role = options.role ?? this.state.roles.find((r) => r.is_admin === admin)?.name ?? 'User';
    const id = this.state.nextUserId++;
    this.state.users.push({ id, login, display_name: displayName, active: options.active ?? true, admin, role });
    return id;
  }

  addDevice(name: string, options: { revoked?: boolean; lastSeen?: string | null } = {}): number {
    const id = this.state.nextDeviceId++;
    this.state.devices.push({ id, name, paired_at: FIXED_STAMP, last_seen: options.lastSeen ?? null, revoked: options.revoked ?? false });
    return id;
  }

  seedSignIns(entries: SignIn[]): void {
    this.state.signIns.push(...entries);
  }

  seedHistoryRecordedSince(date: string): void {
    this.state.recordedSince = date;
  }

  seedLock(table: string, id: number, holder: string): void {
    this.seedTable(table);
    this.state.foreignLocks.set(lockKey(table, id), holder);
    this.publish({ notice: 'record_busy', table, id, holder, yours: false });
  }

  seedUnlock(table: string, id: number): void {
    if (this.state.foreignLocks.delete(lockKey(table, id))) this.publish({ notice: 'record_freed', table, id });
  }

  seedMaintenance(holder: string): void {
    this.state.maintenance = { holder, mine: false };
    this.publish({ notice: 'maintenance_on', holder });
  }

  seedReopen(): void {
    if (!this.state.maintenance) return;
    this.state.maintenance = null;
    this.publish({ notice: 'maintenance_off' });
  }

  actingAs(name: string): void {
    this.state.author = name;
  }

  /** Answers from now on someone signed in with an account, holding the role User or else an administrator's. */
  signIn(account: number, name: string, holdsUser: boolean): void {
    this.options.as = holdsUser ? 'user' : 'owner';
    this.options.account = account;
    this.actingAs(name);
  }

  /** Runs one command as another person (a colleague in a timed change), bypassing nothing but the name. */
  runAs(name: string, command: EngineCommand): EngineResponse {
    const was = this.state.author;
    const locks = this.state.ownLocks;
    this.state.author = name;
    this.state.ownLocks = new Set();
    try {
      return this.seeded(() => handlers[command.command](this, plainCopy(command.args) as never));
    } finally {
      this.state.author = was;
      this.state.ownLocks = locks;
    }
  }

  written(path: string): string | undefined {
    return this.state.written.get(path);
  }

  /** Lets a calculated field's type follow its formula after seeding changed the fields it reads. */
  settle(table: string): void {
    const t = this.seedTable(table);
    for (const f of t.def.fields) settleCalculated(this, t, f);
  }
}

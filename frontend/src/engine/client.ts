// The engine client: the one object through which every screen and store of the page asks the engine.
import type { Command, Response } from '../wire/protocol';
import type {
  AnswerOf,
  ArgsOf,
  CommandName,
  Counter,
  FieldDefault,
  FieldTypeInput,
  FindInput,
  FormInput,
  MacroInput,
  ReportInput,
  RowEdit,
  Shown,
  SortKeyInput,
  Value,
  Whole,
} from '../wire/generated/commands';
import { answerKinds, engineCalls } from '../wire/generated/commands';
import { HostError, expectAnswer, toHostError } from './errors';
import { askAgainAfter, importRunning, importWait } from './importWait.svelte';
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

/** The named calls the command table gives the client, beside its own below. */
type GeneratedCalls = ReturnType<typeof engineCalls>;
// The class takes its generated calls' declarations from this interface and their bodies in its constructor.
export interface EngineClient extends GeneratedCalls {}

export class EngineClient {
  constructor(readonly host: HostAdapter) {
    Object.assign(
      this,
      engineCalls((command, ...args) => this.call(command, ...args)),
    );
  }

  /**
   * Sends a request; any failure becomes a HostError. A request the sharing computer turned away
   * because another person's import holds it did not run: it is sent again until it goes through
   * or fails otherwise, and the page says meanwhile whose import it waits for.
   */
  async run(command: Command): Promise<Response> {
    let ended: (() => void) | null = null;
    try {
      for (;;) {
        try {
          return await this.host.execute(command);
        } catch (failure) {
          const error = toHostError(failure, command);
          const waitingFor = importRunning(error);
          if (!waitingFor) throw error;
          if (ended) importWait.waitingFor = waitingFor;
          else ended = importWait.begin(waitingFor);
          await new Promise((resolve) => setTimeout(resolve, askAgainAfter));
        }
      }
    } finally {
      ended?.();
    }
  }

  /** Runs one engine command: its arguments and its answer typed by the command table. */
  async call<K extends CommandName>(command: K, ...args: CallArgs<K>): Promise<AnswerOf<K>> {
    const response = expectAnswer(await this.run(requestOf(command, args[0])), answerKinds[command]);
    // The answer is of the kind the command table names for the command, so its data is that kind's.
    return response.data as AnswerOf<K>;
  }

  // The calls that do more than send their arguments; every other named call is generated from the
  // command's row (`engineCalls`), and a command without one is sent with `call`.
  setFieldShown = (table: string, field: string, shown: ShownWish, field_type: FieldTypeInput) =>
    this.call('set_field_shown', { table, field, shown: shownFor(shown, field_type) });
  setFieldDefault = (table: string, field: string, default_value: FieldDefault | null, counts: Counter | null = null) =>
    this.call('set_field_default', { table, field, default_value, counts: countsOf(counts) });
  checkFieldType = (table: string, field: string, field_type: FieldTypeInput, more: TypeChangeMore = {}) =>
    this.call('check_field_type', { table, field, field_type, ...more });
  changeFieldType = (table: string, field: string, field_type: FieldTypeInput, more: TypeChangeMore = {}) =>
    this.call('change_field_type', { table, field, field_type, ...more });
  checkCalculated = (table: string, field: string, field_type: FieldTypeInput, formula: string) => this.checkFieldType(table, field, field_type, { formula });
  calculate = (table: string, field: string, field_type: FieldTypeInput, formula: string) => this.changeFieldType(table, field, field_type, { formula });

  locateRecord = async (table: string, id: Whole, find: FindInput | null, sort: SortKeyInput[], made: string | null = null) =>
    positionOf((await this.call('locate_record', { table, id, find, sort, made })).position);
  /** Asked to refuse stranding, the engine writes nothing when the edits would leave related records matching nothing, and names them. */
  commit = async (table: string, edits: RowEdit[], refuseStranding = false) => {
    await this.refuseBeyondI64(table, edits);
    return this.call('commit_edit', refuseStranding ? { table, edits, refuse_stranding: true } : { table, edits });
  };
  fillField = async (table: string, find: FindInput | null, field: string, formula: string, expect: Whole) =>
    (await this.call('fill_field', { table, find, field, formula, expect })).changed;
  exportCsv = async (table: string, find: FindInput | null, sort: SortKeyInput[], path: string, columns: string[] | null = null) =>
    (await this.call('export_csv', columns ? { table, find, sort, path, columns } : { table, find, sort, path })).records;
  exportCsvText = (table: string, find: FindInput | null, sort: SortKeyInput[], columns: string[] | null = null) =>
    this.call('export_csv_text', columns ? { table, find, sort, columns } : { table, find, sort });

  finds = async (table: string) => (await this.call('list_finds', { table })).map((saved) => ({ ...saved, find: dropVariablePlaceholders(saved.find) }));
  // The list wraps each design with its times, so the steps to unwrap are those of the inner design.
  forms = async (table: string) => unwrapEach(await this.call('list_forms', { table }), 'form', unwrapFormVariableSteps);
  saveForm = async (table: string, form: FormInput, rename_from: string | null = null) =>
    unwrapFormVariableSteps(await this.call('save_form', { table, form, rename_from }));
  deleteGrid = async (table: string, name: string) => (await this.call('delete_grid', { table, name })).steps;
  macros = async (table: string) => unwrapEach(await this.call('list_macros', { table }), 'macro', unwrapMacro);
  saveMacro = async (table: string, macro: MacroInput, rename_from: string | null = null) =>
    unwrapMacro(await this.call('save_macro', { table, macro, rename_from }));
  runReport = (report: ReportInput, answers: Value[] = [], found: FindInput | null = null) => this.call('run_report', reportArgs(report, answers, found));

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

// Versions of Velkora as a desk and its host tell them each other, read as the engine reads them.
import { factsOf, findsOfCommand } from './commandFinds';

export type DeskVersion = readonly [number, number, number];

const u32Max = 4294967295;

/** Three pieces of ASCII digits joined by "."; each fits in 32 bits; nothing is trimmed. */
export function parseDeskVersion(text: string): DeskVersion | null {
  const pieces = text.split('.');
  if (pieces.length !== 3) return null;
  const numbers = pieces.map((piece) => (/^[0-9]+$/.test(piece) ? Number(piece) : NaN));
  if (numbers.some((n) => !(n <= u32Max))) return null;
  const [major = 0, minor = 0, patch = 0] = numbers;
  return [major, minor, patch];
}

export function formatDeskVersion(v: DeskVersion): string {
  return `${v[0]}.${v[1]}.${v[2]}`;
}

/** Negative when a comes first, zero when equal, positive when a is later. */
export function compareDeskVersions(a: DeskVersion, b: DeskVersion): number {
  for (const i of [0, 1, 2] as const) {
    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

export const v = {
  v141: [1, 4, 1],
  v150: [1, 5, 0],
  v160: [1, 6, 0],
  v170: [1, 7, 0],
  v171: [1, 7, 1],
  v172: [1, 7, 2],
  v173: [1, 7, 3],
  v174: [1, 7, 4],
  v175: [1, 7, 5],
} as const satisfies Record<string, DeskVersion>;

/** This program's version, the one this page's engine answers as its own. */
export const ownDeskVersion: DeskVersion = v.v175;

/** A host that sent nothing, something unreadable or something below 1.4.1 is taken for 1.4.1. */
export function settleHostVersion(sent: string | null | undefined): DeskVersion {
  const parsed = sent == null ? null : parseDeskVersion(sent);
  if (!parsed || compareDeskVersions(parsed, v.v141) < 0) return v.v141;
  return parsed;
}

/** A desk that sent nothing or something unreadable is taken for 1.6.0. */
export function settleDeskVersion(sent: string | null | undefined): DeskVersion {
  return (sent == null ? null : parseDeskVersion(sent)) ?? v.v160;
}

// ---- The oldest host that can carry out a command, over the command's JSON form ----

type Json = Record<string, unknown>;
const obj = (x: unknown): Json => (x !== null && typeof x === 'object' && !Array.isArray(x) ? (x as Json) : {});
const list = (x: unknown): unknown[] => (Array.isArray(x) ? x : []);
const given = (x: unknown): boolean => x !== undefined && x !== null;
const later = (a: DeskVersion, b: DeskVersion): DeskVersion => (compareDeskVersions(a, b) >= 0 ? a : b);

function innerStep(step: Json): Json {
  let at = step;
  while (at.step === 'only_if' && given(at.variable_step)) at = obj(at.variable_step);
  return at;
}

function stepUsesVariable(step: Json): boolean {
  if (step.step === 'only_if' && given(step.variable_step)) return true;
  if (step.step === 'set_field' || step.step === 'fill_field') {
    const f = step.field;
    return typeof f === 'string' && f.length > 4 && f.startsWith('_var_');
  }
  return false;
}

function stepsNeed(steps: unknown): DeskVersion {
  let need: DeskVersion = v.v141;
  for (const raw of list(steps)) {
    const outer = obj(raw);
    const s = innerStep(outer);
    if (stepUsesVariable(outer)) need = later(need, v.v174);
    if (s.step === 'show_form' && given(s.grid)) need = later(need, v.v173);
    if (s.step === 'open_table') need = later(need, given(s.app) ? v.v172 : v.v170);
    if (s.step === 'find_again') need = later(need, v.v170);
    if (s.step === 'show_related' && given(s.form)) need = later(need, v.v170);
  }
  return need;
}

const itemsOf = (form: unknown) => list(obj(form).items).map(obj);

function buttonStepsNeed(form: unknown): DeskVersion {
  let need: DeskVersion = v.v141;
  for (const item of itemsOf(form)) if (item.item === 'button') need = later(need, stepsNeed(item.steps));
  return need;
}

/** Whether a form shows a variable or has a button step that reads or sets one. */
export function formUsesVariable(form: unknown): boolean {
  return itemsOf(form).some(
    (item) => (item.item === 'text' && given(item.variable)) || (item.item === 'button' && list(item.steps).some((s) => stepUsesVariable(obj(s)))),
  );
}

function crosstabNeeds171(c: Json): boolean {
  const more = list(c.more).map(obj);
  return (
    more.length >= 4 ||
    (c.side_by_side === true && more.length > 0) ||
    given(c.last_columns) ||
    given(c.shade_total_rows) ||
    (given(c.row_totals) && c.row_totals !== 'total') ||
    given(obj(c.cell).shade) ||
    more.some((t) => given(t.shade))
  );
}

function layoutNeed(layout: unknown): DeskVersion {
  const l = obj(layout);
  if (l.layout !== 'crosstab') return v.v141;
  if (crosstabNeeds171(l)) return v.v171;
  if (list(l.more).length > 0) return v.v170;
  if (list(l.down_inner).length > 0 || list(l.across_inner).length > 0) return v.v160;
  return v.v141;
}

function findsNeed(name: string, args: Json): DeskVersion {
  let need: DeskVersion = v.v141;
  for (const find of findsOfCommand(name, args)) {
    for (const request of list(obj(find).requests)) {
      for (const raw of list(obj(request).criteria)) {
        const c = obj(raw);
        if (given(c.variable)) need = later(need, v.v174);
        if (given(c.via)) need = later(need, v.v172);
      }
    }
  }
  return need;
}

const hasCurrency = (type: unknown) => obj(type).kind === 'decimal' && given(obj(type).currency);

/** What a command's members ask beyond the command itself, which came in the version its row names. */
function membersNeed(name: string, args: Json): DeskVersion {
  switch (name) {
    case 'set_field_default':
      return given(args.counts) ? v.v174 : v.v141;
    case 'export_csv':
    case 'export_csv_text':
      return given(args.columns) ? v.v173 : v.v141;
    case 'save_form': {
      const form = args.form;
      let need = buttonStepsNeed(form);
      if (formUsesVariable(form)) need = later(need, v.v174);
      for (const item of itemsOf(form)) {
        if (item.item === 'field' && given(item.via)) need = later(need, item.several === true ? v.v172 : v.v170);
      }
      return need;
    }
    case 'save_macro': {
      const macro = obj(args.macro);
      let need = stepsNeed(macro.steps);
      if (['F1', 'F5', 'F7', 'F10'].includes(macro.key as string)) need = later(need, v.v172);
      return need;
    }
    case 'save_report':
    case 'run_report': {
      const report = obj(args.report);
      let need = layoutNeed(report.layout);
      if (name === 'save_report' && report.every_record === true) need = later(need, v.v172);
      if (name === 'run_report' && given(args.found)) need = later(need, v.v170);
      const layout = obj(report.layout);
      if (layout.layout === 'certificate') {
        need = later(need, buttonStepsNeed(layout.form));
        if (name === 'save_report' && formUsesVariable(layout.form)) need = later(need, v.v174);
      }
      return need;
    }
    case 'set_field_rules': {
      let need: DeskVersion = v.v141;
      for (const raw of list(args.rules)) {
        const rule = obj(raw);
        if (rule.rule !== 'one_of') continue;
        if (given(rule.from)) need = later(need, v.v170);
        if (rule.several === true) need = later(need, v.v150);
      }
      return need;
    }
    case 'add_field':
      return hasCurrency(obj(args.field).field_type) ? v.v170 : v.v141;
    case 'check_field_type':
    case 'change_field_type':
      return hasCurrency(args.field_type) ? v.v170 : v.v141;
    case 'create_table':
      return list(args.fields).some((f) => hasCurrency(obj(f).field_type)) ? v.v170 : v.v141;
    default:
      return v.v141;
  }
}

export type CommandJson = { command: string; args?: Record<string, unknown> };

/** The oldest host version that can carry out this command with these arguments. */
export function minimumHostVersion(command: CommandJson): DeskVersion {
  const args = obj(command.args);
  const since = factsOf(command.command)?.since ?? v.v141;
  return later(later(since, membersNeed(command.command, args)), findsNeed(command.command, args));
}

/** A run_report with `found` for a host before 1.7.0: the found set becomes the report's own find. */
export function rewriteForOlderHost(command: CommandJson, host: DeskVersion): CommandJson {
  if (compareDeskVersions(host, v.v170) >= 0 || command.command !== 'run_report') return command;
  const args = obj(command.args);
  if (!given(args.found)) return command;
  const { found, ...rest } = args;
  const report = obj(rest.report);
  const next = report.found_set === true ? { ...report, records: { records: 'only', value: found }, found_set: false } : report;
  return { command: 'run_report', args: { ...rest, report: next } };
}

export const olderHostKey = 'net.olderHost';
export const olderHostText = "The computer sharing this database runs an older Velkora, which can't do that yet. Update it first.";

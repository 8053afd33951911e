// Versions of Velkora as a desk and its host tell them each other, read as the engine reads them.
import { factsOf, findsOfCommand } from './commandFinds';
import { memberNeeds, programVersion, type CommandName } from '../wire/generated/commands';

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
  v176: [1, 7, 6],
  v177: [1, 7, 7],
} as const satisfies Record<string, DeskVersion>;

/** This program's version, the one this page's engine answers as its own: the engine's, printed by the build. */
export const ownDeskVersion: DeskVersion = programVersion;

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

/** Whether a value is one of "a|b|c": a text among them, or true where "true" is. */
function oneOf(value: unknown, choices: string): boolean {
  return choices.split('|').some((choice) => value === choice || (choice === 'true' && value === true));
}

function holds(value: unknown, test: string): boolean {
  if (test === 'given') return given(value);
  if (test === 'true') return value === true;
  if (test === 'variable_name') return typeof value === 'string' && value.length > 4 && value.startsWith('_var_');
  if (test.startsWith('items:')) return Array.isArray(value) && value.length >= Number(test.slice(6));
  if (test.startsWith('other_than:')) return given(value) && value !== test.slice(11);
  if (test.startsWith('one_of:')) return oneOf(value, test.slice(7));
  return false;
}

/** Each value a member need's path leads to from `at` (the paths and tests the engine reads too). */
function reached(at: unknown, path: readonly string[], out: unknown[]): void {
  const [segment, ...rest] = path;
  if (segment === undefined) {
    out.push(at);
  } else if (segment === '*') {
    for (const element of list(at)) reached(element, rest, out);
  } else if (segment === '~') {
    let step = obj(at);
    while (step.step === 'only_if' && given(step.variable_step)) step = obj(step.variable_step);
    reached(step, rest, out);
  } else if (segment.startsWith('[')) {
    const eq = segment.indexOf('=');
    if (oneOf(obj(at)[segment.slice(1, eq)], segment.slice(eq + 1, -1))) reached(at, rest, out);
  } else if (Object.hasOwn(obj(at), segment)) {
    reached(obj(at)[segment], rest, out);
  }
}

/** What a command's members ask beyond the command itself, which came in the version its row names. */
function membersNeed(name: string, args: Json): DeskVersion {
  let need: DeskVersion = v.v141;
  const needs = Object.hasOwn(memberNeeds, name) ? memberNeeds[name as CommandName] : undefined;
  for (const member of needs ?? []) {
    const values: unknown[] = [];
    reached(args, member.path.split('.'), values);
    if (values.some((value) => holds(value, member.test))) need = later(need, member.since);
  }
  return need;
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

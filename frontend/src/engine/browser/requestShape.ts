// Requests read as the host's reader reads them before any handler sees them. Refused with the
// reader's texts: an unknown command, arguments missing or sent to a command that takes none, and a
// member missing or of another shape, at any depth: text, yes/no, numbers of a width, names of a
// set, lists, records and the tags of tagged records, as the printed shapes of the engine's records
// say. Taken in the forms the reader takes besides the plain one (a record as an array of its
// members, a tag or name by its place, a name as an object of one key, an unknown name read as the
// set's own), and handed on in the plain form. The host reads the request's compact JSON text, so
// the place it names is worked out from the same text.
import type { CommandError, CommandName, EngineCommand, MemberRecord, MemberRule, MemberShape } from '../../wire/generated/commands';
import { answerKinds, commandMembers, memberRecords } from '../../wire/generated/commands';
import { invalid } from './value/refusals';
import { byBytes } from './value/textOrder';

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

const utf8 = new TextEncoder();
const bytes = (text: string) => utf8.encode(text).length;

/** A request as the host's reader takes it: refused, or read into the form its handler reads. */
export type ReadRequest = { refused: CommandError } | { read: EngineCommand };

/**
 * The request as the host's reader takes it. The host places a fault in the arguments at their
 * last byte (an unknown name sent without arguments at the name's), and missing arguments at the
 * request's closing brace. A request that is not a command at all is left as it came.
 */
export function readRequest(request: EngineCommand): ReadRequest {
  if (!isObject(request)) return { read: request };
  const { command: sent, args } = request as { command?: unknown; args?: unknown };
  if (sent === undefined) return { read: request };
  const text = serialised(request);
  const argsEnd = () => {
    if (args === undefined) return bytes(text) - 1;
    const key = `"args":`;
    const start = text.lastIndexOf(key + serialised(args));
    return start < 0 ? bytes(text) : bytes(text.slice(0, start + key.length)) + bytes(serialised(args));
  };
  const refused = (message: string, column: number) => ({
    refused: invalid(`invalid request: ${message} at line 1 column ${column}`, null),
  });
  let command: string;
  if (typeof sent === 'string') {
    if (!known.has(sent)) return refused(unknownCommand(sent), argsEnd());
    command = sent;
  } else {
    // The arguments' key sorts first in the text the host reads, so the name stands after them.
    const before = args === undefined ? bytes('{"command":') : bytes('{"args":,"command":') + bytes(serialised(args));
    const named = commandNamed(sent, before);
    if (typeof named !== 'string') return refused(named.fault, named.column);
    command = named;
  }
  const members = commandMembers[command as CommandName];
  if (members === null) {
    if (args === undefined || args === null) return { read: { ...request, command } as EngineCommand };
    return refused(`invalid type: ${found(args)}, expected unit variant ${variant(command)}`, argsEnd());
  }
  if (args === undefined) return refused('missing field `args`', bytes(text));
  if (!isObject(args)) return refused(`invalid type: ${found(args)}, expected struct variant ${variant(command)}`, argsEnd());
  try {
    return { read: { command, args: readMembers(args, members) } as EngineCommand };
  } catch (fault) {
    if (fault instanceof Fault) return refused(fault.text, argsEnd());
    throw fault;
  }
}

const serialised = (value: unknown) => JSON.stringify(value, (_k, v: unknown) => (typeof v === 'bigint' ? Number(v) : v));

function unknownCommand(name: string): string {
  return `unknown variant \`${name}\`, expected one of ${commandNames.map((n) => `\`${n}\``).join(', ')}`;
}

/**
 * The command's name sent as an object of one key, the name, holding null, as the host reads it
 * from the text: or the fault and its place, `before` being the bytes ahead of the name's value.
 */
function commandNamed(sent: unknown, before: number): string | { fault: string; column: number } {
  if (!isObject(sent)) return { fault: 'expected value', column: before + 1 };
  const [name, ...more] = Object.keys(sent).sort(byBytes);
  if (name === undefined) return { fault: 'expected value', column: before + 2 };
  const afterName = before + 1 + bytes(serialised(name));
  if (!known.has(name)) return { fault: unknownCommand(name), column: afterName };
  const held = sent[name];
  if (held !== null) {
    // A scalar is read whole before it is refused; an object or an array where it begins.
    const scalar = typeof held !== 'object';
    return { fault: invalidType(held, 'unit'), column: afterName + 1 + (scalar ? bytes(serialised(held)) : 0) };
  }
  if (more.length > 0) return { fault: 'expected value', column: afterName + 1 + bytes('null') };
  return name;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json => v !== null && typeof v === 'object' && !Array.isArray(v);
const invalidType = (value: unknown, expected: string) => `invalid type: ${found(value)}, expected ${expected}`;

const widths: Record<string, readonly [bigint, bigint]> = {
  u8: [0n, 255n],
  u16: [0n, 65535n],
  u32: [0n, 4294967295n],
  u64: [0n, 18446744073709551615n],
  usize: [0n, 18446744073709551615n],
  i8: [-128n, 127n],
  i16: [-32768n, 32767n],
  i32: [-2147483648n, 2147483647n],
  i64: [-9223372036854775808n, 9223372036854775807n],
};

/** A whole number's fault against a width: another kind of value, or one outside the width's range. */
function numberFault(value: unknown, width: string): string | null {
  const whole = typeof value === 'bigint' ? value : typeof value === 'number' && Number.isInteger(value) ? BigInt(value) : null;
  if (width === 'f64' || width === 'f32') return typeof value === 'number' || typeof value === 'bigint' ? null : invalidType(value, width);
  if (whole === null) return invalidType(value, width);
  const [least, most] = widths[width] ?? [0n, 0n];
  return whole < least || whole > most ? `invalid value: integer \`${whole}\`, expected ${width}` : null;
}

function variantsText(given: string, names: readonly string[]): string {
  const quoted = names.map((n) => `\`${n}\``);
  const expected = quoted.length === 1 ? quoted[0] : quoted.length === 2 ? `${quoted[0]} or ${quoted[1]}` : `one of ${quoted.join(', ')}`;
  return `unknown variant \`${given}\`, expected ${expected}`;
}

/** A fault met while reading: the reader stops at the first. */
class Fault {
  constructor(readonly text: string) {}
}
const fail = (text: string): never => {
  throw new Fault(text);
};

/** A whole number the reader holds as unsigned, the only kind it takes as a position. */
function position(value: unknown): bigint | null {
  if (typeof value === 'bigint') return value >= 0n ? value : null;
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 ? BigInt(value) : null;
}

const indexFault = (at: bigint, count: number) => `invalid value: integer \`${at}\`, expected variant index 0 <= i < ${count}`;
const elements = (count: number) => `${count} element${count === 1 ? '' : 's'}`;

/** A name of the set as the reader takes it: by name, an unknown one as the set's own if it has one. */
function nameOf(given: string, shape: { names: readonly string[]; otherwise?: string }): string {
  if (shape.names.includes(given)) return given;
  return shape.otherwise ?? fail(variantsText(given, shape.names));
}

/**
 * A name of a set: a string, its place among the names where the set allows it, or an object of
 * one key, the name, holding nothing (null, or an empty object or array).
 */
function readName(value: unknown, shape: { names: readonly string[]; positions?: true; otherwise?: string }): string {
  if (typeof value === 'string') return nameOf(value, shape);
  const at = position(value);
  if (at !== null && shape.positions) {
    if (at < BigInt(shape.names.length)) return shape.names[Number(at)]!;
    return shape.otherwise ?? fail(indexFault(at, shape.names.length));
  }
  if (!isObject(value)) return fail(invalidType(value, 'string or map'));
  const keys = Object.keys(value);
  if (keys.length !== 1) return fail('invalid value: map, expected map with a single key');
  const name = nameOf(keys[0]!, shape);
  const held = value[keys[0]!];
  const empty = held === null || (Array.isArray(held) ? held.length === 0 : isObject(held) && Object.keys(held).length === 0);
  return empty ? name : fail(invalidType(held, 'unit'));
}

/** The tag of a tagged record: a variant's name, or its place among the variants. */
function readTag(value: unknown, names: readonly string[]): number {
  if (typeof value === 'string') {
    const at = names.indexOf(value);
    return at >= 0 ? at : fail(variantsText(value, names));
  }
  const at = position(value);
  if (at === null) return fail(invalidType(value, 'variant identifier'));
  return at < BigInt(names.length) ? Number(at) : fail(indexFault(at, names.length));
}

/**
 * One value as the reader takes it, in the form the handlers read: a record given as an array of
 * its members becomes an object of them, a tag or name given by its place or in an object of one
 * key becomes the name, an unknown name of a set that has its own becomes that name, and members
 * the reader skips are left out.
 */
function readValue(value: unknown, shape: MemberShape): unknown {
  if (shape === 'any') return value;
  if (shape === 'whole') return readWhole(value);
  if (shape === 'label_width') return readLabelWidth(value);
  if (shape === 'text') return typeof value === 'string' ? value : fail(invalidType(value, 'a string'));
  if (shape === 'boolean') return typeof value === 'boolean' ? value : fail(invalidType(value, 'a boolean'));
  if (typeof shape === 'string') {
    const fault = numberFault(value, shape);
    return fault === null ? value : fail(fault);
  }
  if ('nullable' in shape) return value === null ? null : readValue(value, shape.nullable);
  if ('names' in shape) return readName(value, shape);
  if ('list' in shape) {
    if (!Array.isArray(value)) return fail(invalidType(value, 'a sequence'));
    return value.map((item) => readValue(item, shape.list));
  }
  if ('map' in shape) {
    if (!isObject(value)) return fail(invalidType(value, 'a map'));
    const read: Json = {};
    for (const key of Object.keys(value).sort(byBytes)) if (value[key] !== undefined) read[key] = readValue(value[key], shape.map);
    return read;
  }
  if ('criterion' in shape) {
    const test = memberRecords[shape.criterion];
    return test?.kind === 'adjacent' ? readCriterion(value, test) : value;
  }
  if ('record' in shape) {
    const record = memberRecords[shape.record];
    if (record === undefined || record.kind !== 'record') return value;
    if (Array.isArray(value)) return readArrayMembers(value, record);
    return isObject(value) ? readMembers(value, record.members) : fail(invalidType(value, record.name));
  }
  if ('adjacent' in shape) {
    const record = memberRecords[shape.adjacent];
    return record === undefined || record.kind !== 'adjacent' ? value : readAdjacent(value, record);
  }
  const record = memberRecords[shape.tagged];
  if (record === undefined || record.kind !== 'tagged') return value;
  if (!Array.isArray(value) && !isObject(value)) return fail(invalidType(value, record.name));
  // The tag is read before the variant's members, which stand beside it (or follow it in an array).
  const sent = Array.isArray(value) ? value[0] : value[record.tag];
  if (sent === undefined) return fail(`missing field \`${record.tag}\``);
  const [name, members] =
    record.variants[
      readTag(
        sent,
        record.variants.map(([n]) => n),
      )
    ]!;
  const tagged = { [record.tag]: name };
  if (members === null) {
    if (Array.isArray(value) && value.length > 1) fail(`invalid length ${value.length - 1}, expected ${elements(0)} in sequence`);
    return tagged;
  }
  const read = readValue(Array.isArray(value) ? value.slice(1) : value, members);
  return isObject(read) ? { ...tagged, ...read } : read;
}

type Adjacent = Extract<MemberRecord, { kind: 'adjacent' }>;

const INT64_MIN = -9223372036854775808n;
const INT64_MAX = 9223372036854775807n;

/** Unicode white space, which a whole number's text may have at either end. */
const spaceAtEnds =
  /^[\t-\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+|[\t-\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/g;

/** An integer's payload: a whole number of 64 bits, or a text of one (an optional sign and ASCII digits). */
function readWhole(value: unknown): unknown {
  const whole = typeof value === 'bigint' ? value : typeof value === 'number' && Number.isInteger(value) ? BigInt(value) : null;
  if (whole !== null && whole >= INT64_MIN && whole <= INT64_MAX) return value;
  if (typeof value === 'string') {
    const digits = value.replace(spaceAtEnds, '');
    const ok = /^[+-]?[0-9]+$/.test(digits) && BigInt(digits) >= INT64_MIN && BigInt(digits) <= INT64_MAX;
    return ok ? value : fail(`'${value}' is not a whole number`);
  }
  return fail('data did not match any variant of untagged enum Written');
}

const labelWidths = ['third', 'fit', 'cells'] as const;

/** A form label's width: "third", "fit", or an object of one key, {"cells": count} or a plain name holding nothing. */
function readLabelWidth(value: unknown): unknown {
  if (typeof value === 'string') {
    nameOf(value, { names: labelWidths });
    return value === 'cells' ? fail('invalid type: unit variant, expected newtype variant') : value;
  }
  if (!isObject(value)) return fail(invalidType(value, 'string or map'));
  const keys = Object.keys(value);
  if (keys.length !== 1) return fail('invalid value: map, expected map with a single key');
  const name = nameOf(keys[0]!, { names: labelWidths });
  const held = value[name];
  if (name === 'cells') return { cells: readValue(held, 'u16') };
  if (held !== null && !(isObject(held) && Object.keys(held).length === 0)) fail(invalidType(held, 'unit'));
  return name;
}

/**
 * A find's criterion: its own members (the field, the relationship, the variable and a variable's
 * own test) read in the byte order of their names, then the field required, then its test read
 * from the keys that are not its own.
 */
function readCriterion(value: unknown, test: Adjacent): Json {
  if (!isObject(value)) return fail(invalidType(value, 'struct Criterion'));
  const own: Record<string, MemberShape> = { field: 'text', variable: { nullable: 'text' }, via: { nullable: 'text' } };
  const read: Json = {};
  const rest: Json = {};
  for (const key of Object.keys(value).sort(byBytes)) {
    const sent = value[key];
    if (sent === undefined) continue;
    const shape = own[key];
    // A relationship, variable or variable's test sent as null is none, and left out.
    const got = shape !== undefined ? readValue(sent, shape) : key === 'variable_test' ? (sent === null ? null : readAdjacent(sent, test)) : undefined;
    if (shape === undefined && key !== 'variable_test') rest[key] = sent;
    else if (got !== null) read[key] = got;
  }
  if (read.field === undefined) fail('missing field `field`');
  return { ...read, ...readAdjacent(rest, test) };
}

/**
 * An adjacently tagged record: its tag and its content under their two keys, or the two in an
 * array; the tag is read first, whichever comes first, then the content as its variant holds it.
 */
function readAdjacent(value: unknown, record: Adjacent): Json {
  const names = record.variants.map(([name]) => name);
  let at: number;
  let content: unknown;
  if (Array.isArray(value)) {
    if (value.length === 0) fail(`invalid length 0, expected ${record.name}`);
    at = readTag(value[0], names);
    if (value.length === 1) fail(`invalid length 1, expected ${record.name}`);
    content = value[1];
  } else if (isObject(value)) {
    if (value[record.tag] === undefined) fail(`missing field \`${record.tag}\``);
    at = names.indexOf(readName(value[record.tag], { names, positions: true }));
    content = value[record.content];
  } else {
    return fail(invalidType(value, record.name));
  }
  const [name, shape, shown] = record.variants[at]!;
  const read: Json = { [record.tag]: name };
  if (shape === null) {
    if (content !== undefined && content !== null) fail(invalidType(content, shown));
  } else {
    if (content === undefined) fail(`missing field \`${record.content}\``);
    // A variant's own members come only as an object here; a record it holds, in either form.
    const members = typeof shape === 'object' && 'record' in shape ? memberRecords[shape.record] : undefined;
    const own = members?.kind === 'record' && members.name.startsWith('struct variant ');
    if (own && Array.isArray(content)) fail(invalidType(content, members.name));
    read[record.content] = readValue(content, shape);
  }
  if (Array.isArray(value) && value.length > 2) fail(`invalid length ${value.length}, expected ${elements(2)} in sequence`);
  return read;
}

/**
 * A record's members from an object: the members sent, in the byte order of their names as the
 * reader holds them, then the first required member missing, in the order the record declares them.
 */
function readMembers(sent: Json, rules: readonly MemberRule[]): Json {
  const shapes = new Map(rules.map(([name, shape]) => [name, shape]));
  const read: Json = {};
  for (const name of Object.keys(sent).sort(byBytes)) {
    const shape = shapes.get(name);
    if (shape === undefined || sent[name] === undefined) continue;
    read[name] = readValue(sent[name], shape);
  }
  for (const [name, , required] of rules) if (required && sent[name] === undefined) fail(`missing field \`${name}\``);
  return read;
}

/**
 * A record's members from an array of them in the order the record declares them: only members
 * with a default may be left off the end, and no element may follow the last member.
 */
function readArrayMembers(sent: readonly unknown[], record: { name: string; members: readonly MemberRule[] }): Json {
  const rules = record.members;
  const read: Json = {};
  for (const [i, [name, shape]] of rules.entries()) {
    if (i >= sent.length) {
      const need = rules.findIndex(([, , required, inArray], j) => j >= i && (required || inArray === true));
      if (need >= 0) fail(`invalid length ${need}, expected ${record.name} with ${elements(rules.length)}`);
      return read;
    }
    read[name] = readValue(sent[i], shape);
  }
  if (sent.length > rules.length) fail(`invalid length ${sent.length}, expected ${elements(rules.length)} in sequence`);
  return read;
}

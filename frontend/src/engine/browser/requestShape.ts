// Requests refused before any handler sees them, with the host's reader's texts: an unknown
// command, arguments missing or sent to a command that takes none, and a member missing or of
// another shape, at any depth: text, yes/no, numbers of a width, names of a set, lists, records
// and the tags of tagged records, as the printed shapes of the engine's records say. The host
// reads the request's compact JSON text, so the place it names is worked out from the same text.
import type { CommandError, CommandName, MemberRule, MemberShape } from '../generated/commands';
import { answerKinds, commandMembers, memberRecords } from '../generated/commands';
import { invalid } from './refusals';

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
  if (commandMembers[command as CommandName] === null) {
    return args === undefined || args === null ? null : refused(`invalid type: ${found(args)}, expected unit variant ${variant(command)}`, argsEnd());
  }
  if (args === undefined) return refused('missing field `args`', bytes(text));
  if (args === null || typeof args !== 'object' || Array.isArray(args)) {
    return refused(`invalid type: ${found(args)}, expected struct variant ${variant(command)}`, argsEnd());
  }
  const fault = membersFault(args as Record<string, unknown>, commandMembers[command as CommandName] ?? []);
  return fault === null ? null : refused(fault, argsEnd());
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
  if (width === 'f64') return typeof value === 'number' || typeof value === 'bigint' ? null : invalidType(value, width);
  if (whole === null) return invalidType(value, width);
  const [least, most] = widths[width] ?? [0n, 0n];
  return whole < least || whole > most ? `invalid value: integer \`${whole}\`, expected ${width}` : null;
}

function variantsText(given: string, names: readonly string[]): string {
  const quoted = names.map((n) => `\`${n}\``);
  const expected = quoted.length === 1 ? quoted[0] : quoted.length === 2 ? `${quoted[0]} or ${quoted[1]}` : `one of ${quoted.join(', ')}`;
  return `unknown variant \`${given}\`, expected ${expected}`;
}

/**
 * The first fault the reader meets in one value, or null. A record given as an array, which the
 * reader takes member by member in order, is left to the handler.
 */
function shapeFault(value: unknown, shape: MemberShape): string | null {
  if (shape === 'any') return null;
  if (shape === 'text') return typeof value === 'string' ? null : invalidType(value, 'a string');
  if (shape === 'boolean') return typeof value === 'boolean' ? null : invalidType(value, 'a boolean');
  if (typeof shape === 'string') return numberFault(value, shape);
  if ('nullable' in shape) return value === null ? null : shapeFault(value, shape.nullable);
  if ('names' in shape) {
    // A name may also come as an object of its one key, which the handler is left to read.
    if (typeof value === 'string') return shape.names.includes(value) ? null : variantsText(value, shape.names);
    return isObject(value) ? null : invalidType(value, 'string or map');
  }
  if ('list' in shape) {
    if (!Array.isArray(value)) return invalidType(value, 'a sequence');
    for (const item of value) {
      const fault = shapeFault(item, shape.list);
      if (fault !== null) return fault;
    }
    return null;
  }
  const record = memberRecords['record' in shape ? shape.record : shape.tagged];
  if (record === undefined || Array.isArray(value)) return null;
  if (!isObject(value)) return invalidType(value, record.name);
  if (record.kind === 'record') return membersFault(value, record.members);
  // The tag is read before the variant's members, which stand beside it in the same object.
  const tag = value[record.tag];
  if (tag === undefined) return `missing field \`${record.tag}\``;
  // A whole number is taken as the variant's place, which the handler is left to read.
  if (typeof tag === 'number' || typeof tag === 'bigint') return null;
  if (typeof tag !== 'string') return invalidType(tag, 'variant identifier');
  const variant = record.variants.find(([name]) => name === tag);
  if (variant === undefined) return variantsText(tag, record.variants.map(([name]) => name));
  return variant[1] === null ? null : shapeFault(value, variant[1]);
}

/**
 * The first fault in a record's members: the members sent, in the byte order of their names as the
 * reader holds them, then the first required member missing, in the order the record declares them.
 */
function membersFault(sent: Json, rules: readonly MemberRule[]): string | null {
  const shapes = new Map(rules.map(([name, shape]) => [name, shape]));
  for (const name of Object.keys(sent).sort(byBytes)) {
    const shape = shapes.get(name);
    if (shape === undefined || sent[name] === undefined) continue;
    const fault = shapeFault(sent[name], shape);
    if (fault !== null) return fault;
  }
  for (const [name, , required] of rules) if (required && sent[name] === undefined) return `missing field \`${name}\``;
  return null;
}

/** UTF-8 byte order, which is the order of UTF-16 code units unless a surrogate is met. */
function byBytes(a: string, b: string): number {
  if (!/[\ud800-\udfff]/.test(a + b)) return a < b ? -1 : a > b ? 1 : 0;
  const x = utf8.encode(a);
  const y = utf8.encode(b);
  for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i]! - y[i]!;
  return x.length - y.length;
}

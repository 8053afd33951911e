// Requests refused before any handler sees them, with the host's reader's texts: an unknown
// command, arguments missing or sent to a command that takes none, a required member missing, and
// a text or yes/no member of another type. The host reads the request's compact JSON text, so the
// place it names is worked out from the same text.
import type { CommandError, CommandName } from '../generated/commands';
import { answerKinds, requiredMembers } from '../generated/commands';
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
  // The members that must be sent, in the order the engine's record declares them: the first one
  // missing is the one named.
  const required = requiredMembers[command as CommandName];
  if (required === null) {
    return args === undefined || args === null ? null : refused(`invalid type: ${found(args)}, expected unit variant ${variant(command)}`, argsEnd());
  }
  if (args === undefined) return refused('missing field `args`', bytes(text));
  if (args === null || typeof args !== 'object' || Array.isArray(args)) {
    return refused(`invalid type: ${found(args)}, expected struct variant ${variant(command)}`, argsEnd());
  }
  const sent = args as Record<string, unknown>;
  const kinds = new Map(required);
  for (const [name, value] of Object.entries(sent)) {
    const kind = kinds.get(name);
    if (value === undefined) continue;
    if (kind === 'text' && typeof value !== 'string') return refused(`invalid type: ${found(value)}, expected a string`, argsEnd());
    if (kind === 'boolean' && typeof value !== 'boolean') return refused(`invalid type: ${found(value)}, expected a boolean`, argsEnd());
  }
  for (const [name] of required) if (sent[name] === undefined) return refused(`missing field \`${name}\``, argsEnd());
  return null;
}

// The page's one error type for engine work, its page-side message error, and their helpers.
import type { CommandError, Said, StrandedRecords } from '../wire/protocol';
import type { Params } from '../i18n';
import { tEnglish } from '../i18n';

/** Parameters of a SaidError: plain values, or lists of SaidErrors rendered item by item. */
export type SaidParams = Record<string, string | number | SaidError[]>;

/** A failure of the host, with the CommandError it carries as `cause`. */
export class HostError extends Error {
  override name = 'HostError';
  override readonly cause: CommandError;
  constructor(message: string, cause: CommandError) {
    super(message);
    this.cause = cause;
  }
  get kind(): CommandError['error'] {
    return this.cause.error;
  }
  get staleRows(): unknown[] {
    return this.cause.error === 'stale' ? this.cause.data.rows : [];
  }
  /** What a commit asked to refuse stranding would have left matching nothing; empty for every other refusal. */
  get stranded(): StrandedRecords[] {
    return this.cause.error === 'conflict' ? (this.cause.data.stranded ?? []) : [];
  }
}

/**
 * The program behind the page gave no answer at all: it ended, or its bridge cannot be reached, or
 * it was started again and no longer knows this page's address. Its text is worded when shown.
 */
export class HostUnreachable extends HostError {
  override name = 'HostUnreachable';
  /** "gone": nothing answers; "restarted": a program answers but refuses this page's token. */
  readonly why: 'gone' | 'restarted';
  constructor(why: 'gone' | 'restarted', detail: string) {
    super(`the host could not be reached: ${detail}`, { error: 'internal', data: { message: detail } });
    this.why = why;
  }
}

/** An error the page raises itself, with a message key and parameters. */
export class SaidError extends Error {
  override name = 'SaidError';
  readonly key: string;
  readonly params: SaidParams;
  constructor(key: string, params: SaidParams = {}) {
    super(renderSaidError(tEnglish, key, params));
    this.key = key;
    this.params = params;
  }
}

/** Renders a SaidError's key; a parameter holding a list of SaidErrors becomes their texts joined by "; ". */
export function renderSaidError(translate: (key: string, params?: Params) => string, key: string, params: SaidParams): string {
  const flat: Params = {};
  for (const [name, value] of Object.entries(params)) {
    flat[name] = Array.isArray(value) ? value.map((e) => renderSaidError(translate, e.key, e.params)).join('; ') : value;
  }
  return translate(key, flat);
}

export function isCommandError(value: unknown): value is CommandError {
  return typeof value === 'object' && value !== null && typeof (value as { error?: unknown }).error === 'string';
}

/** The developer text of a CommandError. */
export function describeCommandError(error: CommandError): string {
  switch (error.error) {
    case 'not_found':
      return `not found: ${error.data.what}`;
    case 'conflict':
      return `conflict: ${error.data.what}`;
    case 'stale':
      return `${error.data.rows.length} row(s) in '${error.data.table}' changed since you read them`;
    case 'invalid':
      return `invalid request: ${error.data.message}`;
    case 'denied':
      return `not permitted: ${error.data.action}`;
    case 'internal':
      return `internal error: ${error.data.message}`;
  }
}

/** Any failure as a HostError: CommandErrors keep their kind, everything else becomes `internal`. */
export function toHostError(failure: unknown, request?: { command: string }): HostError {
  if (failure instanceof HostError) return failure;
  if (isCommandError(failure)) return new HostError(describeCommandError(failure), failure);
  const text = failure instanceof Error ? failure.message : String(failure);
  const message = `the host failed${request ? ` while running ${request.command}` : ''}: ${text}`;
  return new HostError(message, { error: 'internal', data: { message: text } });
}

/** The answer when it is of the kind asked for; otherwise a plain error. */
export function expectAnswer<T extends { response: string }>(answer: T, name: string): T {
  if (answer.response !== name) throw new Error(`asked for ${name} and the host answered ${answer.response}`);
  return answer;
}

export function errorAt(error: CommandError): number | null {
  if (error.error === 'invalid' || error.error === 'conflict') return error.data.at ?? null;
  return null;
}

export function errorSaid(error: CommandError): Said | null {
  if (error.error === 'stale' || error.error === 'internal') return null;
  return error.data.said ?? null;
}

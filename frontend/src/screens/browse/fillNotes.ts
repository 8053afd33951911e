// The grid store's fill question and the outcome of its last fill, read without assuming the store has them yet.

/** Asked before a field is set over every found record. */
export interface FillQuestion {
  field: string;
  count: number;
  /** The found records changed while the person was deciding. */
  again: boolean;
}

/** What the last fill did: the field's name and how many records changed. */
export interface FillOutcome {
  field: string;
  changed: number;
}

interface FillMembers {
  filling?: unknown;
  filled?: unknown;
  answerFilling?: unknown;
}

function record(v: unknown): Record<string, unknown> | null {
  return typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : null;
}

/** The open fill question, or null when there is none or it is not of the known shape. */
export function fillQuestionOf(store: object): FillQuestion | null {
  const q = record((store as FillMembers).filling);
  if (!q || typeof q.field !== 'string' || typeof q.count !== 'number') return null;
  return { field: q.field, count: q.count, again: q.again === true };
}

/** The last fill's outcome, or null. */
export function fillOutcomeOf(store: object): FillOutcome | null {
  const f = record((store as FillMembers).filled);
  if (!f || typeof f.field !== 'string' || typeof f.changed !== 'number') return null;
  return { field: f.field, changed: f.changed };
}

/** Answers the open fill question; does nothing on a store that cannot take the answer. */
export function answerFill(store: object, answer: boolean): void {
  const answerFilling = (store as FillMembers).answerFilling;
  if (typeof answerFilling === 'function') answerFilling.call(store, answer);
}

// How a question's trial answer is typed: a date or time-stamp field shows its entry pattern, with a
// calendar beside it unless the question tests "contains", which reads the answer as plain text.
import type { Asks, FieldType } from '../../wire/generated/commands';

export interface AnswerKind {
  pattern: 'date' | 'timestamp' | null;
  calendar: boolean;
}

export function answerKind(type: Pick<FieldType, 'kind'> | null, test: Asks): AnswerKind {
  const pattern = type?.kind === 'date' || type?.kind === 'timestamp' ? type.kind : null;
  return { pattern, calendar: pattern !== null && test !== 'contains' };
}

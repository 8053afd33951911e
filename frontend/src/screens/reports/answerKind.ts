// How a question's trial answer is typed: dates and time stamps show their entry pattern and carry a
// calendar, unless the question tests "contains", which reads the answer as plain text.
import type { Asks, FieldType } from '../../engine/generated/commands';

export function answerKind(type: Pick<FieldType, 'kind'> | null, test: Asks): 'date' | 'timestamp' | null {
  if (!type || test === 'contains') return null;
  return type.kind === 'date' || type.kind === 'timestamp' ? type.kind : null;
}

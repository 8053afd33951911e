// Whether a record answers a find: any request that is not an omit, less the records an omit
// request takes out; every criterion of a request must hold.
import type { Criterion, FindInput, Value } from '../../../wire/generated/commands';
import { compareValues, sameValue, valueText } from '../value/cellValues';

function fold(text: string): string {
  return text.normalize('NFKC').toLowerCase();
}

function globMatches(pattern: string, text: string): boolean {
  const source = [...fold(pattern)].map((c) => (c === '*' ? '.*' : c === '?' ? '.' : c.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))).join('');
  return new RegExp(`^${source}$`, 's').test(fold(text));
}

function holds(c: Criterion, v: Value): boolean {
  const empty = v.type === 'null' || (v.type === 'text' && v.value === '');
  switch (c.test) {
    case 'empty':
      return empty;
    case 'not_empty':
      return !empty;
    case 'is':
      return c.value.type === 'null' ? empty : !empty && sameValue(v, c.value);
    case 'is_not':
      return c.value.type === 'null' ? !empty : empty || !sameValue(v, c.value);
    case 'less_than':
      return !empty && compareValues(v, c.value) < 0;
    case 'at_most':
      return !empty && compareValues(v, c.value) <= 0;
    case 'more_than':
      return !empty && compareValues(v, c.value) > 0;
    case 'at_least':
      return !empty && compareValues(v, c.value) >= 0;
    case 'between':
      return !empty && compareValues(v, c.value.from) >= 0 && compareValues(v, c.value.to) <= 0;
    case 'contains':
      return fold(valueText(v)).includes(fold(c.value));
    case 'starts_with':
      return fold(valueText(v)).startsWith(fold(c.value));
    case 'ends_with':
      return fold(valueText(v)).endsWith(fold(c.value));
    case 'matches':
      return globMatches(c.value, valueText(v));
  }
}

/** The value a criterion looks at: the record's own, or through a relationship, any related record's. */
export type CriterionValues = (c: Criterion, record: Record<string, Value>) => Value[];

export function findMatches(find: FindInput | null | undefined, record: Record<string, Value>, values: CriterionValues): boolean {
  const requests = find?.requests ?? [];
  if (requests.length === 0) return true;
  const meets = (criteria: Criterion[]) => criteria.every((c) => values(c, record).some((v) => holds(c, v)));
  const finding = requests.filter((r) => !r.omit);
  const found = finding.length === 0 || finding.some((r) => meets(r.criteria ?? []));
  return found && !requests.some((r) => r.omit && meets(r.criteria ?? []));
}

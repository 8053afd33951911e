// A find in one line, as the places that say which records something covers show it: each request's
// criteria joined by "and", requests by "or", left-out requests after "except", "Every record" when empty.
import type { Criterion, FindInput, Value } from '../../wire/generated/commands';
import type { Locales } from '../../values/locale';
import type { Translate } from '../../i18n';
import { showValue } from '../../values/show';

export interface SummaryWords {
  translate: Translate;
  language: Locales;
  /** The name a criterion's field is shown by (a field through a relationship included). */
  fieldName: (criterion: Criterion) => string;
}

function valueText(value: Value, words: SummaryWords): string {
  if (value.type === 'boolean') return words.translate(value.value ? 'grid.yes' : 'grid.no');
  return showValue(value, words.language).text;
}

function criterionText(c: Criterion, words: SummaryWords): string {
  const test = words.translate(`findTest.${c.test}`);
  const field = words.fieldName(c);
  if (c.variable) return `${field} ${test} ${c.variable}`;
  switch (c.test) {
    case 'empty':
    case 'not_empty':
      return `${field} ${test}`;
    case 'between':
      return `${field} ${test} ${valueText(c.value.from, words)} – ${valueText(c.value.to, words)}`;
    case 'contains':
    case 'starts_with':
    case 'ends_with':
    case 'matches':
      return `${field} ${test} “${c.value}”`;
    default:
      return `${field} ${test} ${valueText(c.value, words)}`;
  }
}

export function findSummary(find: FindInput | null | undefined, words: SummaryWords): string {
  const requests = (find?.requests ?? []).flatMap((r) => (r.criteria?.length ? [{ criteria: r.criteria, omit: r.omit === true }] : []));
  if (requests.length === 0) return words.translate('findSummary.everyRecord');
  const line = (criteria: readonly Criterion[]) => criteria.map((c) => criterionText(c, words)).join(` ${words.translate('find.and')} `);
  const kept = requests.filter((r) => !r.omit).map((r) => line(r.criteria));
  const left = requests.filter((r) => r.omit).map((r) => line(r.criteria));
  const or = ` ${words.translate('findSummary.or')} `;
  const parts = kept.length > 0 ? [kept.join(or)] : [words.translate('findSummary.everyRecord')];
  if (left.length > 0) parts.push(`${words.translate('findSummary.except')} ${left.join(or)}`);
  return parts.join(' ');
}

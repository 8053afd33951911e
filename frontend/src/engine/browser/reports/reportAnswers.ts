// A report's questions as the run takes them: one answer a question, and the records narrowed by
// each answered question as a find comparing its field with the answer would narrow them.
import type { Criterion, FindInput, Report, TableDef, Value } from '../../../wire/generated/commands';
import { NULL } from '../value/cellValues';
import { checkFindOnTable } from '../designs/findCheck';
import { invalid, refuse, said } from '../value/refusals';

/** One answer for each question, in order: a question left unanswered is no value; answers past the questions go. */
export function givenAnswers(report: Report, answers: readonly Value[]): Value[] {
  return report.parameters.map((_, i) => answers[i] ?? NULL);
}

/**
 * The find the answered questions make, or null when none is answered. Every answer is looked at
 * before any is taken into its field, so a question wanting words is refused first.
 */
export function answersFind(report: Report, given: readonly Value[], table: TableDef): FindInput | null {
  const criteria: Criterion[] = [];
  report.parameters.forEach((p, i) => {
    const answer = given[i] ?? NULL;
    if (answer.type === 'null') return;
    if (p.test !== 'contains') {
      criteria.push({ field: p.field, test: p.test, value: answer });
      return;
    }
    if (answer.type !== 'text') refuse(invalid(`the answer to '${p.ask}' should be words`, said('design.answerNotWords', { ask: p.ask })));
    criteria.push({ field: p.field, test: 'contains', value: answer.value });
  });
  if (criteria.length === 0) return null;
  const find = { requests: [{ criteria, omit: false }] };
  // An answer is taken into its field as strictly as a find's value.
  checkFindOnTable(find, table);
  return find;
}

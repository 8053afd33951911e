// What a "show related records" step finds: the other side of the relationship and the find of the
// records joined to the record on screen, or the problem that stops the step.
import type { FindInput, Relationship, Value } from '../../wire/generated/commands';
import type { Params } from '../../i18n';

export type RelatedFind = { other: string; find: FindInput; joinValues: Value[] } | { problem: string; params: Params };

/**
 * The records of the relationship's other side joined to record `id` of `table`. `valueOf` gives the
 * record's stored value of a field, or undefined for a field the role does not show; `label` names the
 * record from the join values gathered so far.
 */
export function relatedFind(
  relationship: Relationship | null,
  name: string,
  table: string,
  tableName: string,
  id: number,
  valueOf: (field: string) => Value | undefined,
  label: (gathered: readonly Value[]) => string,
): RelatedFind {
  if (!relationship) return { problem: 'formView.noJoin', params: { name } };
  const [mine, theirs] =
    relationship.from.table === table
      ? [relationship.from, relationship.to]
      : relationship.to.table === table
        ? [relationship.to, relationship.from]
        : [null, null];
  if (!mine || !theirs) return { problem: 'formView.steps.joinElsewhere', params: { name, table: tableName } };
  const gathered: Value[] = [];
  const criteria = [];
  for (const [i, field] of mine.fields.entries()) {
    const value: Value | undefined = field === '_id' ? { type: 'integer', value: id } : valueOf(field);
    if (value === undefined) return { problem: 'formView.steps.relatedHidden', params: { name } };
    if (value.type === 'null' || (value.type === 'text' && value.value.trim() === '')) {
      return { problem: 'formView.steps.nothingRelated', params: { record: label(gathered), name } };
    }
    gathered.push(value);
    criteria.push({ field: theirs.fields[i] ?? '', test: 'is' as const, value });
  }
  return { other: theirs.table, find: { requests: [{ criteria, omit: false }] }, joinValues: gathered };
}

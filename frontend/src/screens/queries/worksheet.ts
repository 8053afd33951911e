// What a worksheet may total by the kind of a field, as the engine checks it.
import type { FieldType } from '../../wire/protocol';
import type { Summary } from '../../wire/generated/commands';

export type { Summary };

export const summaryKinds: Summary[] = ['count', 'sum', 'average', 'least', 'greatest'];

const numeric = new Set(['integer', 'number', 'decimal']);

export function totalsFor(type: FieldType): Summary[] {
  return summaryKinds.filter((kind) => {
    if (kind === 'sum' || kind === 'average') return numeric.has(type.kind);
    if (kind === 'least' || kind === 'greatest') return type.kind !== 'memo';
    return true;
  });
}

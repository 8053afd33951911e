import { describe, expect, it } from 'vitest';
import type { FieldDef } from '../../engine/protocol';
import { t } from '../../i18n';
import { fewValuesFirst, newReport } from './newReport';

const field = (ident: string, kind: string, more: Partial<FieldDef> = {}) =>
  ({ ident, display_name: ident, field_type: { kind }, rules: [], ...more }) as unknown as FieldDef;

describe('the fields a new crosstab or chart starts on and moves on to', () => {
  it.each([
    [
      'a yes/no field before texts, the first field behind the other texts',
      [field('name', 'text'), field('city', 'text'), field('paid', 'boolean')],
      ['paid', 'city', 'name'],
    ],
    [
      'one choice from a list before plain texts, several choices not',
      [
        field('note', 'text'),
        field('tags', 'text', { rules: [{ rule: 'one_of', values: [], several: true, from: null }] }),
        field('status', 'text', { rules: [{ rule: 'one_of', values: [], several: false, from: null }] }),
      ],
      ['status', 'tags', 'note'],
    ],
    [
      'unique and counted fields last, long texts never',
      [
        field('code', 'text', { unique: true }),
        field('number', 'integer', { counts: { start: 1 } as never }),
        field('memo', 'memo'),
        field('amount', 'decimal'),
        field('day', 'date'),
      ],
      ['day', 'amount', 'code', 'number'],
    ],
  ])('%s', (_, fields, order) => {
    expect(fewValuesFirst(fields)).toEqual(order);
  });

  it('starts a crosstab down the first field and across the second, and a chart on the first', () => {
    const fields = [field('name', 'text'), field('city', 'text'), field('paid', 'boolean')];
    expect(newReport('X', 'crosstab', 't', fields, t).layout).toMatchObject({
      down: 'name',
      across: 'city',
      cell: { field: 'name', summary: 'count', label: null },
    });
    expect(newReport('X', 'chart', 't', fields, t).layout).toMatchObject({
      kind: 'bar',
      label: 'name',
      cell: { field: 'name', summary: 'count', label: null },
    });
    // One field serves both sides.
    expect(newReport('X', 'crosstab', 't', [field('name', 'text')], t).layout).toMatchObject({ across: 'name', down: 'name' });
  });
});

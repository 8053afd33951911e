import { describe, expect, it } from 'vitest';
import type { FieldDef } from '../../wire/protocol';
import { t } from '../../i18n';
import { crossable, fewValuesFirst, newReport } from './newReport';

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

  it('starts a crosstab on the two fields likeliest to hold few values, and a chart on the first', () => {
    const fields = [field('name', 'text'), field('company', 'text'), field('paid', 'boolean')];
    // Customers: never a page per customer down the name.
    expect(newReport('X', 'crosstab', 't', fields, t).layout).toMatchObject({
      down: 'paid',
      across: 'company',
      cell: { field: 'paid', summary: 'count', label: null },
    });
    expect(crossable(fields)).toBe(true);
    expect(newReport('X', 'chart', 't', fields, t).layout).toMatchObject({
      kind: 'bar',
      label: 'name',
      cell: { field: 'name', summary: 'count', label: null },
    });
    // A table of one field, or of one field and long texts, has nothing to cross: no crosstab is offered.
    expect(crossable([field('colour', 'text')])).toBe(false);
    expect(crossable([field('colour', 'text'), field('notes', 'memo')])).toBe(false);
  });
});

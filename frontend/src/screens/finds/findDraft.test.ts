import { describe, expect, it } from 'vitest';
import type { FieldDef } from '../../wire/protocol';
import { buildFind, draftOf, firstTest, holdsTyped, testsFor, typedVariable, variableText } from './findDraft';

const field = (ident: string, kind: string, extra: Partial<FieldDef> = {}): FieldDef =>
  ({ ident, display_name: ident.toUpperCase(), field_type: { kind } as FieldDef['field_type'], rules: [], ...extra }) as FieldDef;
const fields = [field('name', 'text'), field('town', 'text'), field('active', 'boolean'), field('born', 'date')];
const who = [{ ident: '_var_who', name: 'Who]s' }];

describe('the find being typed', () => {
  it('offers tests by kind and starts text with starts_with', () => {
    expect(testsFor({ kind: 'boolean' })).toEqual(['is', 'is_not', 'empty', 'not_empty']);
    expect(testsFor({ kind: 'integer' })).toContain('between');
    expect(firstTest(fields[0]!)).toBe('starts_with');
    expect(firstTest(fields[2]!)).toBe('is');
    const several = field('tags', 'text', { rules: [{ rule: 'one_of', values: [], several: true, from: null }] as FieldDef['rules'] });
    expect(firstTest(several)).toBe('contains');
  });

  it('reads [Name] with doubled brackets both ways', () => {
    expect(typedVariable(' [Who]]s] ')).toBe('Who]s');
    expect(typedVariable('Who')).toBeNull();
    expect(variableText('Who]s')).toBe('[Who]]s]');
  });

  it('builds two requests and an omit request, skipping blank rows', () => {
    const built = buildFind(
      [
        {
          criteria: [
            { field: 'name', test: 'contains', typed: 'Acme', typedTo: '' },
            { field: 'town', test: 'is', typed: ' ', typedTo: '' },
          ],
          omit: false,
        },
        { criteria: [{ field: 'town', test: 'is', typed: 'Leeds', typedTo: '' }], omit: false },
        { criteria: [{ field: 'active', test: 'is', typed: 'no', typedTo: '' }], omit: true },
      ],
      fields,
      [],
      'en',
    );
    expect(built).toEqual({
      find: {
        requests: [
          { criteria: [{ field: 'name', test: 'contains', value: 'Acme' }], omit: false },
          { criteria: [{ field: 'town', test: 'is', value: { type: 'text', value: 'Leeds' } }], omit: false },
          { criteria: [{ field: 'active', test: 'is', value: { type: 'boolean', value: false } }], omit: true },
        ],
      },
    });
  });

  it('sends a variable in its working form and refuses an unknown one or a bad value', () => {
    const built = buildFind([{ criteria: [{ field: 'name', test: 'is', typed: '[Who]]s]', typedTo: '' }], omit: false }], fields, who, 'en');
    expect(built).toEqual({ find: { requests: [{ criteria: [{ field: 'name', variable: '_var_who', test: 'is', value: { type: 'null' } }], omit: false }] } });
    expect(buildFind([{ criteria: [{ field: 'name', test: 'is', typed: '[Nobody]', typedTo: '' }], omit: false }], fields, who, 'en')).toMatchObject({
      problem: 'noVariable',
    });
    expect(buildFind([{ criteria: [{ field: 'born', test: 'is', typed: 'soon', typedTo: '' }], omit: false }], fields, who, 'en')).toMatchObject({
      problem: 'badValue',
      field: 'BORN',
    });
  });

  it.each([
    ['de-DE', '0.125', 'tooManyPlaces'],
    ['es-ES', '0.125', 'tooManyPlaces'],
    ['en-US', '0.125', 'tooManyPlaces'],
    ['de-DE', '1.234', 'tooManyPlaces'],
  ])('in %s refuses %j in an amount of two places, saying why', (region, typed, why) => {
    const amount = field('amt', 'decimal', { field_type: { kind: 'decimal', scale: 2, currency: null } });
    const built = buildFind([{ criteria: [{ field: 'amt', test: 'is', typed, typedTo: '' }], omit: false }], [amount], [], region);
    expect(built).toMatchObject({ problem: 'badValue', field: 'AMT', text: typed, why });
  });

  it.each([
    ['de-DE', '0,12', '0.12'],
    ['de-DE', '1.234,50', '1234.50'],
    ['el-GR', '1.234.567', '1234567'],
    ['fr-FR', '1\u202f234,5', '1234.5'],
    ['en-US', '1,234.5', '1234.5'],
  ])('in %s finds an amount typed %j as %s', (region, typed, stored) => {
    const amount = field('amt', 'decimal', { field_type: { kind: 'decimal', scale: 2, currency: null } });
    const built = buildFind([{ criteria: [{ field: 'amt', test: 'is', typed, typedTo: '' }], omit: false }], [amount], [], region);
    expect(built).toEqual({ find: { requests: [{ criteria: [{ field: 'amt', test: 'is', value: { type: 'decimal', value: stored } }], omit: false }] } });
  });

  it('reads a kept find back into rows and knows typed text', () => {
    const rows = draftOf({ requests: [{ criteria: [{ field: 'name', variable: '_var_who', test: 'is', value: { type: 'null' } }], omit: true }] }, who);
    expect(rows).toEqual([{ criteria: [{ field: 'name', test: 'is', typed: '[Who]]s]', typedTo: '' }], omit: true }]);
    expect(holdsTyped(rows)).toBe(true);
    expect(holdsTyped([{ criteria: [{ field: 'name', test: 'is', typed: '', typedTo: '' }], omit: false }])).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import { averageFigureText, numberText } from './figureTexts';
import type { FieldDef, FieldType, Value } from '../../wire/protocol';
import { fieldDef } from '../../testing/records';

const dollars: FieldType = { kind: 'decimal', scale: 2, currency: { symbol: '$', after: false, places: 2, brackets: false } };
const field = (field_type: FieldType, separator?: boolean): FieldDef =>
  fieldDef({
    ident: 'f',
    display_name: 'F',
    field_type,
    ...(separator === undefined ? {} : { shown: { separator } }),
  });

describe('figure texts', () => {
  it.each<[Value, FieldType | null, boolean | undefined, string]>([
    [{ type: 'number', value: 1234.5678 }, { kind: 'number' }, undefined, '1,234.57'],
    [{ type: 'number', value: 1234.5 }, { kind: 'decimal', scale: 3, currency: null }, false, '1234.5'],
    [{ type: 'number', value: 0.12345 }, null, undefined, '0.12'],
    [{ type: 'decimal', value: '1234.5' }, dollars, undefined, '$1,234.50'],
    [{ type: 'number', value: 2.5 }, dollars, undefined, '$2.50'],
    [{ type: 'text', value: 'x' }, null, undefined, ''],
  ])('numberText of %j in %j (separator %s) is %j', (value, type, separator, text) => {
    expect(numberText(value, type, 'en', separator === undefined ? null : { separator })).toBe(text);
  });

  it.each<[Value | null, FieldDef | null, string, string]>([
    [null, field(dollars), 'average', ''],
    [{ type: 'null' }, field(dollars), 'average', ''],
    [{ type: 'decimal', value: '2.5' }, field(dollars), 'average', '$2.50'],
    [{ type: 'decimal', value: '2.125' }, field(dollars), 'count', '2.125'],
    [{ type: 'decimal', value: '1234.50' }, field({ kind: 'decimal', scale: 2, currency: null }), 'average', '1,234.50'],
    [{ type: 'decimal', value: '7' }, null, 'average', '7'],
    [{ type: 'integer', value: 12345 }, field({ kind: 'integer' }, false), 'average', '12345'],
    [{ type: 'integer', value: '9007199254740993' }, field({ kind: 'integer' }), 'average', '9,007,199,254,740,993'],
    [{ type: 'number', value: 3.14159 }, field({ kind: 'number' }), 'average', '3.14'],
  ])('averageFigureText of %j in %j (%s) is %j', (figure, f, summary, text) => {
    expect(averageFigureText(figure, { field: f, summary }, 'en')).toBe(text);
  });
});

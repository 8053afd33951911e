// Field highlights on the form view, the styles they wear, and the fill question and outcome it reads from the grid store.
import { describe, expect, it } from 'vitest';
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import { translateIn } from '../../i18n';
import { HighlightTests, clearHighlights, compileHighlights, highlightLook, highlightTests, type TextStyle } from './highlightLook';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { schemaChanges } from './schemaChanges';
import { stylesByName } from '../forms/styles.svelte';
import { fieldDef, tableDef } from '../../testing/records';

const field = (ident: string, display_name: string, field_type: FieldDef['field_type'], extra: Partial<FieldDef> = {}): FieldDef =>
  fieldDef({
    ident,
    display_name,
    field_type,
    ...extra,
  });

const highlighted = field(
  'qty',
  'Qty',
  { kind: 'integer' },
  {
    formatting: [
      { when: '[Qty] > 100', style: 'Loud' },
      { when: '[Total] > 50', style: 'Quiet' },
      { when: '[Qty] > 10', style: 'Gone' },
      { when: '[Qty] > 5', style: 'Loud' },
    ],
  },
);
const orders: TableDef = tableDef({
  ident: 'orders',
  display_name: 'Orders',
  fields: [
    highlighted,
    field('price', 'Price', { kind: 'decimal', scale: 2, currency: null }),
    field('total', 'Total', { kind: 'decimal', scale: 2, currency: null }, { calculated: true }),
    field(
      'broken',
      'Broken',
      { kind: 'text', max_len: null },
      {
        formatting: [
          { when: '[No such field] = 1', style: 'Loud' },
          { when: '1 = 1', style: 'Quiet' },
        ],
      },
    ),
    field('plain', 'Plain', { kind: 'text', max_len: null }),
  ],
});
const known: Record<string, TextStyle> = {
  loud: { color: '#b91c1c', bold: true, italic: false },
  quiet: { color: '#475569', bold: false, italic: true },
};
const byName = (name: string) => known[name.toLowerCase()] ?? null;
const values = (qty: Value, total: Value = { type: 'null' }) => ({ qty, total, price: { type: 'null' } as Value });
const n = (value: number): Value => ({ type: 'integer', value });

describe('the look a highlight gives a field', () => {
  it.each([
    ['the first highlight that holds', values(n(200)), { color: '#b91c1c', fontWeight: '600', fontStyle: 'normal' }],
    ['a highlight on a worked-out field', values(n(1), { type: 'decimal', value: '60.00' }), { color: '#475569', fontWeight: '400', fontStyle: 'italic' }],
    ['a later one when the earlier ones do not hold', values(n(7)), { color: '#b91c1c', fontWeight: '600', fontStyle: 'normal' }],
    ['no highlight when none holds', values(n(2)), null],
    ['no highlight on an empty value, whose comparisons are neither true nor false', values({ type: 'null' }), null],
    ['nothing when the first that holds wears a style that is gone', values(n(50)), null],
  ])('%s', (_, record, look) => {
    expect(highlightLook(highlighted, orders, record, byName)).toEqual(look);
  });

  it('passes over a condition that no longer compiles, and leaves fields without highlights alone', () => {
    const ready = compileHighlights(orders);
    expect([...ready.keys()]).toEqual(['qty', 'broken']);
    expect(ready.get('broken')?.[0]?.test).toBeNull();
    expect(highlightLook(orders.fields[3]!, orders, values(n(1)), byName, ready)?.fontStyle).toBe('italic');
    expect(highlightLook(orders.fields[4]!, orders, values(n(1)), byName, ready)).toBeNull();
  });

  it('compiles a test once per table and text, keeps one that does not compile until highlights are saved again', async () => {
    const tests = new HighlightTests();
    const invoices: TableDef = { ...orders, ident: 'invoices' };
    const first = compileHighlights(orders, tests);
    expect(tests.size).toBe(6);
    // The same texts again on the same table are fetched, not compiled; on another table they are compiled for it.
    expect(compileHighlights({ ...orders }, tests).get('qty')![0]!.test).toBe(first.get('qty')![0]!.test);
    compileHighlights(invoices, tests);
    expect(tests.size).toBe(12);
    // A field the broken test reads appears: the test stays passed over until the cache is emptied.
    const mended: TableDef = { ...orders, fields: [...orders.fields, field('nsf', 'No such field', { kind: 'integer' })] };
    expect(compileHighlights(mended, tests).get('broken')![0]!.test).toBeNull();
    tests.clear();
    expect(compileHighlights(mended, tests).get('broken')![0]!.test).not.toBeNull();
  });

  it("empties the page's tests once the schema designer has saved a field's highlights", async () => {
    clearHighlights();
    compileHighlights(orders);
    expect(highlightTests.size).toBeGreaterThan(0);
    fakeHost({ set_field_formatting: () => ({ response: 'table', data: orders }) });
    await schemaChanges.setFormatting('orders', 'qty', []);
    expect(highlightTests.size).toBe(0);
    resetHost();
  });

  it('shows nothing before the styles are known', () => {
    expect(highlightLook(highlighted, orders, values(n(200)), () => null)).toBeNull();
  });
});

describe('the styles known by name', () => {
  it('reads saved styles by their trimmed name, in any case, and skips entries of another shape', () => {
    const map = stylesByName([
      { style: { name: ' Loud ', size_pt: 0, bold: true, italic: false, align: 'left', color: '#ff0000' }, created_at: '', updated_at: '' },
      { style: { name: 'loud', bold: false, color: '#000000' } },
      { style: { name: 'No colour' } },
      null,
      'Loud',
    ]);
    expect([...map.entries()]).toEqual([['loud', { color: '#ff0000', bold: true, italic: false }]]);
    expect(stylesByName({ styles: [] }).size).toBe(0);
  });
});

describe('the fill texts', () => {
  it.each([
    ['formView.fill.title', 1, 'Set “Price” on the 1 record found?'],
    ['formView.fill.title', 12, 'Set “Price” on all 12 records found?'],
    ['formView.steps.filled', 0, '“Price” is set on every record found; none needed changing.'],
    ['formView.steps.filled', 1, '“Price” is set on every record found; 1 record changed.'],
    ['formView.steps.filled', 4, '“Price” is set on every record found; 4 records changed.'],
  ])('%s with %i says the right form', (key, count, said) => {
    expect(translateIn('en', key, { field: 'Price', count })).toBe(said);
  });

  it.each([
    ['pl', 0, 'zmieniono 0 rekordów'],
    ['pl', 1, 'zmieniono 1 rekord.'],
    ['pl', 3, 'zmieniono 3 rekordy.'],
    ['pl', 12, 'zmieniono 12 rekordów.'],
    ['ja', 0, '変更が必要なレコードはありませんでした'],
  ])('in %s, %i changed records take their own plural form', (language, count, part) => {
    expect(translateIn(language, 'formView.steps.filled', { field: 'X', count })).toContain(part);
  });
});

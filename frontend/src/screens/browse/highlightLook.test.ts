import { afterEach, describe, expect, it } from 'vitest';
import type { TableDef, Value } from '../../engine/protocol';
import { provideHost } from '../../engine/client';
import { highlighter, type StyleLook } from './highlightLook';
import { styles } from './styles.svelte';

const whole = (n: number): Value => ({ type: 'integer', value: n });
const known: Record<string, StyleLook> = {
  Alarm: { color: '#b91c1c', bold: true, italic: false },
  Quiet: { color: '#64748b', bold: false, italic: true },
};
const byName = (name: string) => known[name] ?? null;

function table(formatting: { when: string; style: string }[], other: unknown[] = []): TableDef {
  return {
    ident: 'stock',
    display_name: 'Stock',
    fields: [
      { ident: 'qty', display_name: 'Qty', field_type: { kind: 'integer' }, formatting },
      { ident: 'note', display_name: 'Note', field_type: { kind: 'text' }, formatting: other },
    ],
  } as TableDef;
}

describe('highlight looks', () => {
  it('needs no work for a table without highlights', () => {
    expect(highlighter(table([]), byName)).toBeNull();
  });

  it.each([
    ['the first holding highlight', 3, { color: '#b91c1c', fontWeight: '600', fontStyle: 'normal' }],
    ['a later one when the first does not hold', 8, { color: '#64748b', fontWeight: '400', fontStyle: 'italic' }],
    ['none when no condition holds', 50, undefined],
  ] as [string, number, unknown][])('gives %s', (_, qty, look) => {
    const looks = highlighter(table([{ when: 'Qty < 5', style: 'Alarm' }, { when: 'Qty < 10', style: 'Quiet' }]), byName)!;
    expect(looks({ qty: whole(qty) }).qty).toEqual(look);
  });

  it('never applies a condition that does not compile, nor one on an empty value, and skips to the next', () => {
    const looks = highlighter(table([{ when: 'Qty <', style: 'Alarm' }, { when: 'Qty < 10', style: 'Quiet' }]), byName)!;
    expect(looks({ qty: whole(3) }).qty?.color).toBe('#64748b');
    expect(looks({ qty: { type: 'null' } }).qty).toBeUndefined();
  });

  it('gives no look when the holding highlight names a style the database does not have', () => {
    const looks = highlighter(table([{ when: 'Qty < 5', style: 'Gone' }, { when: 'Qty < 10', style: 'Quiet' }]), byName)!;
    expect(looks({ qty: whole(3) })).toEqual({});
  });
});

describe('the styles store', () => {
  afterEach(() => {
    styles.forget();
    provideHost(null);
  });

  it('reads the styles once and finds them by name, without regard to case', async () => {
    let reads = 0;
    provideHost({
      execute: async () => {
        reads++;
        return { response: 'styles', data: [{ style: { name: 'Alarm', size_pt: 0, bold: true, italic: false, align: 'left', color: '#ff0000' }, created_at: '', updated_at: '' }] };
      },
    });
    await Promise.all([styles.ensure(), styles.ensure()]);
    expect(reads).toBe(1);
    expect(styles.byName(' alarm')).toEqual({ color: '#ff0000', bold: true, italic: false });
    expect(styles.byName('Other')).toBeNull();
  });

  it('holds no styles when they cannot be read', async () => {
    provideHost({ execute: async () => Promise.reject({ error: 'internal', data: { message: 'no' } }) });
    await styles.ensure();
    expect(styles.byName('Alarm')).toBeNull();
  });
});

// The gallery's small seeds for single states: an empty database, a two-table invoice file with
// many lines on one invoice, and files shaped like ones imported from older desktop databases.
import type { Value } from '../../../wire/generated/commands';
import { BrowserEngine, type BrowserEngineOptions } from '../browserEngine';

const text = (value: string): Value => ({ type: 'text', value });

export function emptySeed(options: BrowserEngineOptions = {}): BrowserEngine {
  const e = new BrowserEngine(options);
  e.state.displayName = 'New database';
  return e;
}

/** 200 lines on one invoice, and an invoice total worked out across the relationship. */
export function invoiceLinesSeed(options: BrowserEngineOptions = {}): BrowserEngine {
  const e = new BrowserEngine(options);
  e.state.displayName = 'Invoices';
  const invoices = e.createTable('Invoices', [
    { display_name: 'Number', field_type: { kind: 'text', max_len: 20 } },
    { display_name: 'Raised', field_type: { kind: 'date' } },
  ]);
  const lines = e.createTable('Lines', [
    { display_name: 'Invoice', field_type: { kind: 'integer' } },
    { display_name: 'Item', field_type: { kind: 'text', max_len: 80 } },
    { display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
  ]);
  e.seedRows(invoices, [
    { number: text('INV-0001'), raised: { type: 'date', value: '2026-05-02' } },
    { number: text('INV-0002'), raised: { type: 'date', value: '2026-05-09' } },
  ]);
  e.seedRows(
    lines,
    Array.from({ length: 202 }, (_, k) => ({
      invoice: { type: 'integer', value: k < 200 ? 1 : 2 },
      item: text(`Part ${String(k + 1).padStart(3, '0')}`),
      amount: { type: 'decimal', value: (1.25 + (k % 7)).toFixed(2) },
    })),
  );
  e.seedRelationship('Lines', { table: invoices, fields: ['_id'] }, { table: lines, fields: ['invoice'] });
  e.seedCalculated(invoices, 'Total', 'SUMOF(Lines, Amount)');
  return e;
}

/** A file as an older desktop database left it: upper-case names, text padded with blanks. */
export function olderFileSeed(options: BrowserEngineOptions = {}, tables = 1): BrowserEngine {
  const e = new BrowserEngine(options);
  e.state.displayName = 'CUSTOMER';
  const cust = e.createTable('CUSTOMER', [
    { display_name: 'CUSTNO', field_type: { kind: 'text', max_len: 8 } },
    { display_name: 'COMPANY', field_type: { kind: 'text', max_len: 30 } },
    { display_name: 'CITY', field_type: { kind: 'text', max_len: 20 } },
    { display_name: 'BALDUE', field_type: { kind: 'decimal', scale: 2 } },
    { display_name: 'LASTORD', field_type: { kind: 'date' } },
  ]);
  const pad = (s: string, n: number) => text(s.padEnd(n, ' '));
  e.seedRows(
    cust,
    ['HARBOUR SUPPLY', 'NORTHGATE MILLS', 'PARKER & SONS', 'QUAYSIDE FOODS', 'RIVERTON PRESS', 'STONEBRIDGE CO'].map((name, i) => ({
      custno: pad(`C${String(1001 + i)}`, 8),
      company: pad(name, 30),
      city: pad(['DOVER', 'LEEDS', 'YORK', 'BATH', 'ELY', 'DERBY'][i] ?? '', 20),
      baldue: { type: 'decimal', value: ((i * 211) % 1300).toFixed(2) },
      lastord: { type: 'date', value: `199${i}-0${(i % 9) + 1}-15` },
    })),
  );
  if (tables > 1) {
    const orders = e.createTable('ORDERS', [
      { display_name: 'ORDERNO', field_type: { kind: 'text', max_len: 8 } },
      { display_name: 'CUSTNO', field_type: { kind: 'text', max_len: 8 } },
      { display_name: 'AMOUNT', field_type: { kind: 'decimal', scale: 2 } },
    ]);
    e.seedRows(
      orders,
      Array.from({ length: 12 }, (_, k) => ({
        orderno: pad(`O${5000 + k}`, 8),
        custno: pad(`C${1001 + (k % 6)}`, 8),
        amount: { type: 'decimal', value: (40 + k * 17.5).toFixed(2) },
      })),
    );
    e.seedRelationship('ORDERS OF CUSTOMER', { table: cust, fields: ['custno'] }, { table: orders, fields: ['custno'] });
  }
  return e;
}

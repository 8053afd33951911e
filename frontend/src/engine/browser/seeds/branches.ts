// The branches seed: two tables joined on two fields (Number and State), where the same number is
// used in two states, with a card form showing a branch's staff.
import type { Value } from '../../../wire/generated/commands';
import { BrowserEngine, type BrowserEngineOptions } from '../browserEngine';

const text = (value: string): Value => ({ type: 'text', value });
const none: Value = { type: 'null' };

export function branchesSeed(options: BrowserEngineOptions & { uniqueTogether?: boolean } = {}): BrowserEngine {
  const e = new BrowserEngine(options);
  e.state.displayName = 'Districts';
  const branches = e.createTable('Branches', [
    { display_name: 'Number', field_type: { kind: 'text', max_len: 10 } },
    { display_name: 'State', field_type: { kind: 'text', max_len: 2 } },
    { display_name: 'Name', field_type: { kind: 'text', max_len: 60 } },
    { display_name: 'Opened', field_type: { kind: 'date' } },
  ]);
  const staff = e.createTable('Staff', [
    { display_name: 'Number', field_type: { kind: 'text', max_len: 60 } },
    { display_name: 'State', field_type: { kind: 'text', max_len: 60 } },
    { display_name: 'Name', field_type: { kind: 'text', max_len: 60 } },
    { display_name: 'Role', field_type: { kind: 'text', max_len: 30 } },
  ]);
  e.seedRows(branches, [
    { number: text('17'), state: text('NY'), name: text('Hudson Street'), opened: { type: 'date', value: '2019-03-04' } },
    { number: text('17'), state: text('NJ'), name: text('Harbour Road'), opened: { type: 'date', value: '2021-06-14' } },
    { number: text('22'), state: text('NY'), name: text('Canal Corner'), opened: { type: 'date', value: '2023-01-09' } },
  ]);
  e.seedRows(staff, [
    { number: text('17'), state: text('NY'), name: text('Maya Holt'), role: text('Manager') },
    { number: text('17'), state: text('NY'), name: text('Ravi Quill'), role: text('Clerk') },
    { number: text('17'), state: text('NJ'), name: text('Ines Varga'), role: text('Manager') },
    { number: text('22'), state: text('NY'), name: text('Tom Ebbe'), role: text('Clerk') },
    { number: text('22'), state: none, name: text('Lou Fenwick'), role: text('Driver') },
  ]);
  if (options.uniqueTogether) e.seedUniqueTogether(branches, ['number', 'state']);
  e.seedRelationship('Staff', { table: branches, fields: ['number', 'state'] }, { table: staff, fields: ['number', 'state'] });
  e.seedRelationship('Their branch', { table: staff, fields: ['number', 'state'] }, { table: branches, fields: ['number', 'state'] });
  e.seedForm(branches, {
    name: 'Branch card',
    width: 96,
    items: [
      { item: 'text', text: 'Branch', at: { x: 2, y: 1, w: 40, h: 2 }, style: 'heading' },
      { item: 'field', field: 'name', at: { x: 2, y: 4, w: 40, h: 2 } },
      { item: 'field', field: 'number', at: { x: 2, y: 7, w: 18, h: 2 } },
      { item: 'field', field: 'state', at: { x: 22, y: 7, w: 18, h: 2 } },
      { item: 'related', relationship: 'Staff', columns: ['name', 'role', 'state'], at: { x: 2, y: 10, w: 90, h: 12 } },
    ],
  });
  return e;
}

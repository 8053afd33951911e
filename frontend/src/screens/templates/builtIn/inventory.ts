import type { AppTemplate } from '../template';
import { amount, choice, date, integer, memo, needed, text, textKey, worked } from './fields';

export const inventory: AppTemplate = {
  key: 'inventory',
  name: 'Inventory',
  description: 'Every item you stock, where it is, and what it costs — with a movements log that adds up to what is on hand.',
  tables: [
    {
      name: 'Items',
      fields: [
        textKey('SKU', 40),
        needed('Name', 120),
        text('Category', 60),
        integer('Reorder level'),
        amount('Unit cost'),
        amount('Sell price'),
        text('Location', 60),
        text('Supplier'),
        memo('Notes'),
        worked('On hand', 'SUMOF([Movements], [Change])'),
      ],
    },
    {
      name: 'Movements',
      fields: [
        needed('SKU', 40),
        date('Date', true),
        integer('Change', { required: true }),
        choice('Reason', 'Received', 'Sold', 'Adjusted', 'Returned', 'Damaged'),
        text('Reference', 60),
        memo('Notes'),
      ],
    },
  ],
  joins: [{ name: 'Movements', from: ['Items', 'SKU'], to: ['Movements', 'SKU'] }],
  finds: [
    { table: 'Movements', name: 'Sold', where: [['Reason', 'is', 'Sold']] },
    { table: 'Movements', name: 'Received', where: [['Reason', 'is', 'Received']] },
  ],
  forms: [
    {
      table: 'Items',
      name: 'Item card',
      rows: [['SKU', 'Name', 'Category'], ['Unit cost', 'Sell price', ['On hand', 'On hand now']], ['Reorder level', 'Location', 'Supplier'], ['Notes']],
      related: { join: 'Movements', columns: ['Date', 'Change', 'Reason', 'Reference'] },
    },
    { table: 'Movements', name: 'Movement', rows: [['SKU', 'Date'], ['Change', 'Reason', 'Reference'], ['Notes']] },
  ],
  reports: [
    {
      table: 'Items',
      name: 'Stock on hand',
      folder: 'Stock',
      columns: ['SKU', 'Name', 'Location', 'Reorder level', 'On hand'],
      groupBy: 'Category',
      totals: [['SKU', 'count']],
      sort: ['Name'],
      pin: true,
    },
    {
      table: 'Movements',
      name: 'Movements log',
      folder: 'Stock',
      columns: ['Date', 'SKU', 'Change', 'Reason', 'Reference'],
      groupBy: 'Reason',
      totals: [['Change', 'sum']],
      sort: ['Date', true],
    },
  ],
  queries: [{ table: 'Movements', name: 'Movements by reason', groupBy: ['Reason'], summaries: [['Change', 'sum']], pin: true }],
};

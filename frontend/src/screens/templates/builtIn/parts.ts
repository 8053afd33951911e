import type { AppTemplate } from '../template';
import { amount, integer, memo, needed, text, textKey, worked, yes } from './fields';

export const parts: AppTemplate = {
  key: 'parts',
  name: 'Parts Catalog',
  description: 'Parts by number, who supplies each one at what price and lead time, and where it lives on the shelf.',
  tables: [
    {
      name: 'Parts',
      fields: [
        textKey('Part number', 40),
        needed('Description', 160),
        text('Category', 60),
        text('Manufacturer'),
        amount('Unit price'),
        integer('In stock'),
        text('Bin location', 40),
        memo('Notes'),
        worked('Suppliers', 'COUNTOF([Supplier parts])'),
      ],
    },
    {
      name: 'Suppliers',
      fields: [textKey('Supplier code', 20), needed('Name'), text('Phone', 30), text('Email', 120), text('Account number', 40), memo('Notes')],
    },
    {
      name: 'Supplier parts',
      fields: [
        needed('Part number', 40),
        needed('Supplier code', 20),
        text("Supplier's part number", 40),
        amount('Cost'),
        integer('Lead time (days)'),
        yes('Preferred', false),
      ],
    },
  ],
  joins: [
    { name: 'Supplier parts', from: ['Parts', 'Part number'], to: ['Supplier parts', 'Part number'] },
    { name: 'Parts supplied', from: ['Suppliers', 'Supplier code'], to: ['Supplier parts', 'Supplier code'] },
  ],
  finds: [
    { table: 'Parts', name: 'Out of stock', where: [['In stock', 'at_most', 0]] },
    { table: 'Supplier parts', name: 'Preferred suppliers', where: [['Preferred', 'is', true]] },
  ],
  forms: [
    {
      table: 'Parts',
      name: 'Part card',
      rows: [['Part number', 'Description'], ['Category', 'Manufacturer'], ['Unit price', 'In stock', 'Bin location'], ['Suppliers'], ['Notes']],
      related: { join: 'Supplier parts', columns: ['Supplier code', 'Cost', 'Lead time (days)', 'Preferred'] },
    },
    {
      table: 'Suppliers',
      name: 'Supplier card',
      rows: [['Supplier code', 'Name'], ['Phone', 'Email', 'Account number'], ['Notes']],
      related: { join: 'Parts supplied', columns: ['Part number', 'Cost', 'Lead time (days)', 'Preferred'] },
    },
  ],
  reports: [
    {
      table: 'Parts',
      name: 'Parts list',
      folder: 'Parts',
      columns: ['Part number', 'Description', 'Manufacturer', 'Unit price', 'In stock'],
      groupBy: 'Category',
      totals: [['Part number', 'count']],
      sort: ['Part number'],
      pin: true,
    },
    {
      table: 'Supplier parts',
      name: 'Where to buy',
      folder: 'Parts',
      columns: ['Supplier code', "Supplier's part number", 'Cost', 'Lead time (days)'],
      groupBy: 'Part number',
      records: 'Preferred suppliers',
      sort: ['Part number'],
    },
  ],
  queries: [
    {
      table: 'Parts',
      name: 'Stock by category',
      groupBy: ['Category'],
      summaries: [
        ['Part number', 'count'],
        ['In stock', 'sum'],
      ],
      pin: true,
    },
  ],
};

import type { AppTemplate } from '../template';
import { amount, choice, date, integer, link, memo, needed, numberKey, text, worked } from './fields';

export const sales: AppTemplate = {
  key: 'sales',
  name: 'Sales / Orders',
  description: 'Customers, their orders, and the lines on each order — every line priced exactly, quantity times each.',
  tables: [
    {
      name: 'Customers',
      fields: [
        numberKey('Customer number'),
        needed('Name'),
        text('Email', 120),
        text('Phone', 30),
        text('Billing address', 160),
        text('Delivery address', 160),
        memo('Notes'),
      ],
    },
    {
      name: 'Orders',
      fields: [
        numberKey('Order number'),
        link('Customer number'),
        date('Ordered', true),
        choice('Status', 'New', 'Paid', 'Packed', 'Shipped', 'Cancelled'),
        amount('Shipping'),
        memo('Notes'),
        worked('Lines', 'COUNTOF([Order lines])'),
      ],
    },
    {
      name: 'Order lines',
      fields: [
        link('Order number'),
        needed('Item', 120),
        integer('Quantity', { required: true }),
        amount('Each', true),
        worked('Line total', '[Quantity] * [Each]'),
      ],
    },
  ],
  joins: [
    { name: 'Orders', from: ['Customers', 'Customer number'], to: ['Orders', 'Customer number'] },
    { name: 'Order lines', from: ['Orders', 'Order number'], to: ['Order lines', 'Order number'] },
  ],
  finds: [
    { table: 'Orders', name: 'New orders', where: [['Status', 'is', 'New']] },
    { table: 'Orders', name: 'To ship', where: [['Status', 'is', 'Packed']] },
  ],
  forms: [
    {
      table: 'Customers',
      name: 'Customer card',
      rows: [['Customer number', 'Name'], ['Email', 'Phone'], ['Billing address'], ['Delivery address'], ['Notes']],
      related: { join: 'Orders', columns: ['Order number', 'Ordered', 'Status'] },
    },
    {
      table: 'Orders',
      name: 'Order',
      rows: [['Order number', 'Customer number'], ['Ordered', 'Status', 'Shipping'], ['Notes']],
      related: { join: 'Order lines', columns: ['Item', 'Quantity', 'Each', 'Line total'] },
    },
  ],
  reports: [
    {
      table: 'Orders',
      name: 'Orders by status',
      folder: 'Sales',
      columns: ['Order number', 'Customer number', 'Ordered', 'Lines', 'Shipping'],
      groupBy: 'Status',
      totals: [['Order number', 'count']],
      sort: ['Ordered', true],
      pin: true,
    },
    {
      table: 'Order lines',
      name: 'Items sold',
      folder: 'Sales',
      columns: ['Order number', 'Quantity', 'Each', 'Line total'],
      groupBy: 'Item',
      totals: [
        ['Quantity', 'sum'],
        ['Line total', 'sum'],
      ],
      sort: ['Order number'],
    },
  ],
  queries: [{ table: 'Orders', name: 'Order count by status', groupBy: ['Status'], summaries: [['Order number', 'count']], pin: true }],
};

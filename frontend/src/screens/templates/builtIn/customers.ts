import type { AppTemplate } from '../template';
import { choice, date, link, memo, needed, numberKey, text, yes } from './fields';

export const customers: AppTemplate = {
  key: 'customers',
  name: 'Customer Manager',
  description: 'Who your customers are, how to reach them, and every call, visit and letter — with the next follow-up dated.',
  tables: [
    {
      name: 'Customers',
      fields: [
        numberKey('Customer number'),
        needed('Name'),
        text('Company'),
        text('Email', 120),
        text('Phone', 30),
        text('Address', 120),
        text('Town', 60),
        text('Postcode', 12),
        date('Customer since', true),
        yes('Active', true),
        memo('Notes'),
      ],
    },
    {
      name: 'Interactions',
      fields: [
        link('Customer number'),
        date('Date', true),
        choice('Type', 'Call', 'Email', 'Visit', 'Letter', 'Meeting'),
        text('Summary', 120),
        memo('Details'),
        date('Follow up on'),
      ],
    },
  ],
  joins: [{ name: 'Interactions', from: ['Customers', 'Customer number'], to: ['Interactions', 'Customer number'] }],
  finds: [
    { table: 'Customers', name: 'Active customers', where: [['Active', 'is', true]] },
    { table: 'Interactions', name: 'Follow-ups due', where: [['Follow up on', 'not_empty']] },
  ],
  forms: [
    {
      table: 'Customers',
      name: 'Customer card',
      rows: [['Customer number', 'Name', 'Company'], ['Email', 'Phone'], ['Address', 'Town', 'Postcode'], ['Customer since', 'Active'], ['Notes']],
      related: { join: 'Interactions', columns: ['Date', 'Type', 'Summary', 'Follow up on'] },
    },
    { table: 'Interactions', name: 'Interaction', rows: [['Customer number', 'Date', 'Type'], ['Summary'], ['Details'], ['Follow up on']] },
  ],
  reports: [
    {
      table: 'Customers',
      name: 'Customer list',
      folder: 'Customers',
      columns: ['Name', 'Company', 'Phone', 'Email', 'Town'],
      groupBy: 'Town',
      totals: [['Name', 'count']],
      records: 'Active customers',
      sort: ['Name'],
      pin: true,
    },
    {
      table: 'Interactions',
      name: 'Follow-ups',
      folder: 'Customers',
      columns: ['Follow up on', 'Customer number', 'Type', 'Summary'],
      records: 'Follow-ups due',
      sort: ['Follow up on'],
    },
  ],
  queries: [{ table: 'Interactions', name: 'Interactions by type', groupBy: ['Type'], summaries: [['Date', 'count']], pin: true }],
};

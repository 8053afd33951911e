import type { AppTemplate } from '../template';
import { amount, choice, date, link, memo, needed, numberKey, text, worked } from './fields';

export const crm: AppTemplate = {
  key: 'crm',
  name: 'Contacts / CRM',
  description: 'Contacts and the companies they belong to, where each one stands, and the deals and activities behind them.',
  tables: [
    {
      name: 'Contacts',
      fields: [
        numberKey('Contact number'),
        needed('Name'),
        text('Company'),
        text('Job title', 60),
        text('Email', 120),
        text('Phone', 30),
        text('Mobile', 30),
        choice('Stage', 'Lead', 'Contacted', 'Qualified', 'Proposal', 'Won', 'Lost'),
        text('Source', 60),
        text('Owner', 60),
        date('Added', true),
        memo('Notes'),
        worked('Pipeline', 'SUMOF([Deals], [Value])'),
      ],
    },
    {
      name: 'Deals',
      fields: [link('Contact number'), needed('Deal', 120), amount('Value'), choice('Stage', 'Open', 'Won', 'Lost'), date('Expected close'), memo('Notes')],
    },
    {
      name: 'Activities',
      fields: [
        link('Contact number'),
        date('Date', true),
        choice('Type', 'Call', 'Email', 'Meeting', 'Demo', 'Note'),
        text('Summary', 160),
        date('Next step on'),
      ],
    },
  ],
  joins: [
    { name: 'Deals', from: ['Contacts', 'Contact number'], to: ['Deals', 'Contact number'] },
    { name: 'Activities', from: ['Contacts', 'Contact number'], to: ['Activities', 'Contact number'] },
  ],
  finds: [
    {
      table: 'Contacts',
      name: 'Open leads',
      where: [
        ['Stage', 'is_not', 'Won'],
        ['Stage', 'is_not', 'Lost'],
      ],
    },
    { table: 'Deals', name: 'Open deals', where: [['Stage', 'is', 'Open']] },
  ],
  forms: [
    {
      table: 'Contacts',
      name: 'Contact card',
      rows: [
        ['Contact number', 'Name', 'Company'],
        ['Job title', 'Stage'],
        ['Email', 'Phone', 'Mobile'],
        ['Source', 'Owner', 'Added'],
        [['Pipeline', 'Open pipeline']],
        ['Notes'],
      ],
      related: { join: 'Deals', columns: ['Deal', 'Value', 'Stage', 'Expected close'] },
    },
    { table: 'Deals', name: 'Deal', rows: [['Contact number', 'Deal'], ['Value', 'Stage', 'Expected close'], ['Notes']] },
    { table: 'Activities', name: 'Activity', rows: [['Contact number', 'Date', 'Type'], ['Summary'], ['Next step on']] },
  ],
  reports: [
    {
      table: 'Deals',
      name: 'Pipeline',
      folder: 'Sales',
      columns: ['Deal', 'Contact number', 'Value', 'Expected close'],
      groupBy: 'Stage',
      totals: [['Value', 'sum']],
      records: 'Open deals',
      sort: ['Expected close'],
      pin: true,
    },
    {
      table: 'Contacts',
      name: 'Contacts by owner',
      folder: 'Sales',
      columns: ['Name', 'Company', 'Stage', 'Email', 'Phone'],
      groupBy: 'Owner',
      totals: [['Contact number', 'count']],
      sort: ['Name'],
    },
  ],
  queries: [{ table: 'Contacts', name: 'Contacts by stage', groupBy: ['Stage'], summaries: [['Contact number', 'count']], pin: true }],
};

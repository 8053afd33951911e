import type { AppTemplate } from '../template';
import { amount, choice, date, integer, memo, methods, needed, text, textKey, worked, yes } from './fields';

export const property: AppTemplate = {
  key: 'property',
  name: 'Property Manager',
  description: 'Properties, the tenants in them, the rent that comes in and the repairs that go out.',
  tables: [
    {
      name: 'Properties',
      fields: [
        textKey('Property code', 20),
        needed('Address', 160),
        text('Town', 60),
        choice('Type', 'House', 'Flat', 'Office', 'Shop', 'Land'),
        integer('Bedrooms'),
        amount('Monthly rent'),
        choice('Status', 'Let', 'Vacant', 'Under offer', 'Being repaired'),
        memo('Notes'),
        worked('Rent received', 'SUMOF([Rent payments], [Amount])'),
        worked('Repair costs', 'SUMOF([Repairs], [Cost])'),
      ],
    },
    {
      name: 'Tenants',
      fields: [
        needed('Property code', 20),
        needed('Name'),
        text('Phone', 30),
        text('Email', 120),
        date('Lease starts'),
        date('Lease ends'),
        amount('Deposit held'),
        memo('Notes'),
      ],
    },
    {
      name: 'Rent payments',
      fields: [needed('Property code', 20), date('Date', true), amount('Amount', true), text('For period', 40), choice('Method', ...methods)],
    },
    {
      name: 'Repairs',
      fields: [needed('Property code', 20), date('Reported', true), needed('Problem', 200), text('Contractor'), amount('Cost'), yes('Done', false)],
    },
  ],
  joins: [
    { name: 'Tenants', from: ['Properties', 'Property code'], to: ['Tenants', 'Property code'] },
    { name: 'Rent payments', from: ['Properties', 'Property code'], to: ['Rent payments', 'Property code'] },
    { name: 'Repairs', from: ['Properties', 'Property code'], to: ['Repairs', 'Property code'] },
  ],
  finds: [
    { table: 'Properties', name: 'Vacant', where: [['Status', 'is', 'Vacant']] },
    { table: 'Repairs', name: 'Outstanding repairs', where: [['Done', 'is', false]] },
  ],
  forms: [
    {
      table: 'Properties',
      name: 'Property card',
      rows: [['Property code', 'Type', 'Status'], ['Address'], ['Town', 'Bedrooms', 'Monthly rent'], ['Rent received', 'Repair costs'], ['Notes']],
      related: { join: 'Tenants', columns: ['Name', 'Phone', 'Lease starts', 'Lease ends'] },
    },
    { table: 'Tenants', name: 'Tenant', rows: [['Property code', 'Name'], ['Phone', 'Email'], ['Lease starts', 'Lease ends', 'Deposit held'], ['Notes']] },
    { table: 'Repairs', name: 'Repair', rows: [['Property code', 'Reported', 'Done'], ['Problem'], ['Contractor', 'Cost']] },
  ],
  reports: [
    {
      table: 'Properties',
      name: 'Portfolio',
      folder: 'Properties',
      columns: ['Property code', 'Address', 'Town', 'Monthly rent', 'Status'],
      groupBy: 'Type',
      totals: [['Monthly rent', 'sum']],
      sort: ['Address'],
      pin: true,
    },
    {
      table: 'Repairs',
      name: 'Outstanding repairs',
      folder: 'Properties',
      columns: ['Reported', 'Property code', 'Problem', 'Contractor', 'Cost'],
      records: 'Outstanding repairs',
      sort: ['Reported'],
    },
    {
      table: 'Rent payments',
      name: 'Rent received',
      folder: 'Properties',
      columns: ['Date', 'Amount', 'For period', 'Method'],
      groupBy: 'Property code',
      totals: [['Amount', 'sum']],
      sort: ['Date', true],
    },
  ],
  queries: [
    {
      table: 'Properties',
      name: 'Properties by status',
      groupBy: ['Status'],
      summaries: [
        ['Property code', 'count'],
        ['Monthly rent', 'sum'],
      ],
      pin: true,
    },
  ],
};

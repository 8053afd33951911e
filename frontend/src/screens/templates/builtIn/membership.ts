import type { AppTemplate } from '../template';
import { amount, choice, date, integer, link, memo, methods, needed, numberKey, text, worked } from './fields';

export const membership: AppTemplate = {
  key: 'membership',
  name: 'Membership Manager',
  description: 'Members, what kind of membership each holds, when it falls due, and every payment — totalled per member.',
  tables: [
    {
      name: 'Members',
      fields: [
        numberKey('Member number'),
        needed('First name', 60),
        needed('Last name', 60),
        text('Email', 120),
        text('Phone', 30),
        text('Address', 120),
        date('Joined', true),
        choice('Membership type', 'Individual', 'Family', 'Student', 'Senior', 'Life'),
        choice('Status', 'Active', 'Lapsed', 'Honorary'),
        date('Renewal due'),
        memo('Notes'),
        worked('Paid to date', 'SUMOF([Payments], [Amount])'),
      ],
    },
    {
      name: 'Payments',
      fields: [link('Member number'), date('Date', true), amount('Amount', true), choice('Method', ...methods), integer('For year'), text('Reference', 60)],
    },
  ],
  joins: [{ name: 'Payments', from: ['Members', 'Member number'], to: ['Payments', 'Member number'] }],
  finds: [
    { table: 'Members', name: 'Active members', where: [['Status', 'is', 'Active']] },
    { table: 'Members', name: 'Lapsed', where: [['Status', 'is', 'Lapsed']] },
  ],
  forms: [
    {
      table: 'Members',
      name: 'Member card',
      rows: [
        ['Member number', 'First name', 'Last name'],
        ['Email', 'Phone'],
        ['Address'],
        ['Joined', 'Membership type', 'Status'],
        ['Renewal due', 'Paid to date'],
        ['Notes'],
      ],
      related: { join: 'Payments', columns: ['Date', 'Amount', 'Method', 'For year'] },
    },
    {
      table: 'Payments',
      name: 'Payment',
      rows: [
        ['Member number', 'Date'],
        ['Amount', 'Method'],
        ['For year', 'Reference'],
      ],
    },
  ],
  reports: [
    {
      table: 'Members',
      name: 'Membership list',
      folder: 'Members',
      columns: ['Last name', 'First name', 'Email', 'Phone', 'Renewal due'],
      groupBy: 'Membership type',
      totals: [['Member number', 'count']],
      records: 'Active members',
      sort: ['Last name', 'First name'],
      pin: true,
    },
    {
      table: 'Payments',
      name: 'Payments received',
      folder: 'Members',
      columns: ['Date', 'Member number', 'Amount', 'Method', 'Reference'],
      groupBy: 'For year',
      totals: [['Amount', 'sum']],
      sort: ['Date', true],
    },
  ],
  queries: [{ table: 'Members', name: 'Members by type', groupBy: ['Membership type', 'Status'], summaries: [['Member number', 'count']], pin: true }],
};

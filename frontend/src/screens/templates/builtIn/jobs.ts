import type { AppTemplate } from '../template';
import { amount, choice, date, link, memo, needed, number, numberKey, text, worked } from './fields';

export const jobs: AppTemplate = {
  key: 'jobs',
  name: 'Job / Work Order Manager',
  description: 'Jobs from quote to invoice, who they are for, who is on them, and the hours and parts each one takes.',
  tables: [
    { name: 'Customers', fields: [numberKey('Customer number'), needed('Name'), text('Phone', 30), text('Email', 120), text('Address', 120), memo('Notes')] },
    {
      name: 'Jobs',
      fields: [
        numberKey('Job number'),
        link('Customer number'),
        needed('Description', 200),
        choice('Status', 'Quoted', 'Scheduled', 'In progress', 'Done', 'Invoiced'),
        date('Opened', true),
        date('Due'),
        text('Assigned to', 60),
        amount('Estimate'),
        memo('Notes'),
        worked('Hours', 'SUMOF([Job lines], [Hours])'),
        worked('Parts cost', 'SUMOF([Job lines], [Parts])'),
      ],
    },
    { name: 'Job lines', fields: [link('Job number'), date('Date', true), text('Work done', 200), number('Hours'), amount('Rate'), amount('Parts')] },
  ],
  joins: [
    { name: 'Jobs', from: ['Customers', 'Customer number'], to: ['Jobs', 'Customer number'] },
    { name: 'Job lines', from: ['Jobs', 'Job number'], to: ['Job lines', 'Job number'] },
  ],
  finds: [
    { table: 'Jobs', name: 'Quoted', where: [['Status', 'is', 'Quoted']] },
    { table: 'Jobs', name: 'In progress', where: [['Status', 'is', 'In progress']] },
  ],
  forms: [
    {
      table: 'Customers',
      name: 'Customer card',
      rows: [['Customer number', 'Name'], ['Phone', 'Email'], ['Address'], ['Notes']],
      related: { join: 'Jobs', columns: ['Job number', 'Description', 'Status', 'Due'] },
    },
    {
      table: 'Jobs',
      name: 'Job card',
      rows: [
        ['Job number', 'Customer number', 'Status'],
        ['Description'],
        ['Opened', 'Due', 'Assigned to'],
        ['Estimate', ['Hours', 'Hours so far'], ['Parts cost', 'Parts so far']],
        ['Notes'],
      ],
      related: { join: 'Job lines', columns: ['Date', 'Work done', 'Hours', 'Parts'] },
    },
    { table: 'Job lines', name: 'Job line', rows: [['Job number', 'Date'], ['Work done'], ['Hours', 'Rate', 'Parts']] },
  ],
  reports: [
    {
      table: 'Jobs',
      name: 'Job board',
      folder: 'Jobs',
      columns: ['Job number', 'Description', 'Customer number', 'Due', 'Assigned to'],
      groupBy: 'Status',
      totals: [['Job number', 'count']],
      sort: ['Due'],
      pin: true,
    },
    {
      table: 'Job lines',
      name: 'Time and parts',
      folder: 'Jobs',
      columns: ['Job number', 'Date', 'Work done', 'Hours', 'Parts'],
      groupBy: 'Job number',
      totals: [
        ['Hours', 'sum'],
        ['Parts', 'sum'],
      ],
      sort: ['Date'],
    },
  ],
  queries: [
    {
      table: 'Jobs',
      name: 'Jobs by status',
      groupBy: ['Status'],
      summaries: [
        ['Job number', 'count'],
        ['Estimate', 'sum'],
      ],
      pin: true,
    },
  ],
};

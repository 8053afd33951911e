import type { AppTemplate } from '../template';
import { amount, choice, date, memo, needed, text, textKey, worked } from './fields';

export const assets: AppTemplate = {
  key: 'assets',
  name: 'Asset Tracker',
  description: 'Equipment by tag: what it is, where it is, who has it, what it cost, and every service visit since.',
  tables: [
    {
      name: 'Assets',
      fields: [
        textKey('Asset tag', 40),
        needed('Name', 120),
        text('Category', 60),
        text('Serial number'),
        date('Purchased'),
        amount('Cost'),
        text('Location'),
        text('Assigned to'),
        choice('Condition', 'New', 'Good', 'Fair', 'Poor', 'Retired'),
        date('Warranty until'),
        memo('Notes'),
        worked('Upkeep to date', 'SUMOF([Maintenance], [Cost])'),
      ],
    },
    { name: 'Maintenance', fields: [needed('Asset tag', 40), date('Date', true), text('Work done', 200), amount('Cost'), text('Done by'), date('Next due')] },
  ],
  joins: [{ name: 'Maintenance', from: ['Assets', 'Asset tag'], to: ['Maintenance', 'Asset tag'] }],
  finds: [
    { table: 'Assets', name: 'In service', where: [['Condition', 'is_not', 'Retired']] },
    { table: 'Maintenance', name: 'Due', where: [['Next due', 'not_empty']] },
  ],
  forms: [
    {
      table: 'Assets',
      name: 'Asset card',
      rows: [
        ['Asset tag', 'Name', 'Category'],
        ['Serial number', 'Purchased', 'Cost'],
        ['Location', 'Assigned to', 'Condition'],
        ['Warranty until', 'Upkeep to date'],
        ['Notes'],
      ],
      related: { join: 'Maintenance', columns: ['Date', 'Work done', 'Cost', 'Next due'] },
    },
    { table: 'Maintenance', name: 'Maintenance', rows: [['Asset tag', 'Date'], ['Work done'], ['Cost', 'Done by', 'Next due']] },
  ],
  reports: [
    {
      table: 'Assets',
      name: 'Asset register',
      folder: 'Assets',
      columns: ['Asset tag', 'Name', 'Location', 'Assigned to', 'Condition'],
      groupBy: 'Category',
      totals: [['Cost', 'sum']],
      records: 'In service',
      sort: ['Name'],
      pin: true,
    },
    {
      table: 'Maintenance',
      name: 'Maintenance due',
      folder: 'Assets',
      columns: ['Next due', 'Asset tag', 'Work done', 'Done by'],
      records: 'Due',
      sort: ['Next due'],
    },
  ],
  queries: [
    {
      table: 'Assets',
      name: 'Assets by condition',
      groupBy: ['Condition'],
      summaries: [
        ['Asset tag', 'count'],
        ['Cost', 'sum'],
      ],
      pin: true,
    },
  ],
};

import type { AppTemplate } from '../template';
import { amount, choice, date, link, memo, methods, needed, numberKey, text, textKey, worked, yes } from './fields';

export const donors: AppTemplate = {
  key: 'donors',
  name: 'Donor / Nonprofit Manager',
  description: 'Donors and every gift, the campaigns the gifts were for, and who still needs thanking — with totals both ways.',
  tables: [
    {
      name: 'Donors',
      fields: [
        numberKey('Donor number'),
        needed('Name'),
        choice('Donor type', 'Individual', 'Business', 'Foundation', 'Trust'),
        text('Email', 120),
        text('Phone', 30),
        text('Address', 160),
        date('Donor since', true),
        memo('Notes'),
        worked('Given to date', 'SUMOF([Donations], [Amount])'),
      ],
    },
    {
      name: 'Campaigns',
      fields: [textKey('Campaign', 80), amount('Goal'), date('Starts'), date('Ends'), memo('Notes'), worked('Raised', 'SUMOF([Gifts], [Amount])')],
    },
    {
      name: 'Donations',
      fields: [
        link('Donor number'),
        date('Date', true),
        amount('Amount', true),
        text('Campaign'),
        choice('Method', ...methods),
        yes('Thanked', false),
        memo('Notes'),
      ],
    },
  ],
  joins: [
    { name: 'Donations', from: ['Donors', 'Donor number'], to: ['Donations', 'Donor number'] },
    { name: 'Gifts', from: ['Campaigns', 'Campaign'], to: ['Donations', 'Campaign'] },
  ],
  finds: [
    { table: 'Donations', name: 'Not yet thanked', where: [['Thanked', 'is', false]] },
    { table: 'Donors', name: 'Organisations', where: [['Donor type', 'is_not', 'Individual']] },
  ],
  forms: [
    {
      table: 'Donors',
      name: 'Donor card',
      rows: [['Donor number', 'Name', 'Donor type'], ['Email', 'Phone'], ['Address'], ['Donor since', 'Given to date'], ['Notes']],
      related: { join: 'Donations', columns: ['Date', 'Amount', 'Campaign', 'Thanked'] },
    },
    {
      table: 'Campaigns',
      name: 'Campaign',
      rows: [['Campaign', 'Goal'], ['Starts', 'Ends', ['Raised', 'Raised so far']], ['Notes']],
      related: { join: 'Gifts', columns: ['Date', 'Amount', 'Method', 'Thanked'] },
    },
    { table: 'Donations', name: 'Donation', rows: [['Donor number', 'Date', 'Amount'], ['Campaign', 'Method', 'Thanked'], ['Notes']] },
  ],
  reports: [
    {
      table: 'Donations',
      name: 'Thank-you list',
      folder: 'Giving',
      columns: ['Date', 'Donor number', 'Amount', 'Campaign', 'Method'],
      records: 'Not yet thanked',
      sort: ['Date'],
      pin: true,
    },
    {
      table: 'Donations',
      name: 'Giving by campaign',
      folder: 'Giving',
      columns: ['Date', 'Donor number', 'Amount', 'Method'],
      groupBy: 'Campaign',
      totals: [['Amount', 'sum']],
      sort: ['Date', true],
    },
    {
      table: 'Donors',
      name: 'Donor list',
      folder: 'Giving',
      columns: ['Name', 'Email', 'Phone', 'Given to date'],
      groupBy: 'Donor type',
      totals: [['Donor number', 'count']],
      sort: ['Name'],
    },
  ],
  queries: [
    {
      table: 'Donations',
      name: 'Giving by method',
      groupBy: ['Method'],
      summaries: [
        ['Amount', 'sum'],
        ['Donor number', 'count'],
      ],
      pin: true,
    },
  ],
};

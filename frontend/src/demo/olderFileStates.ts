// The gallery's states of a database brought from the older program: its designs, grids, numbering,
// variables and messages, and the contacts that came with it.
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { emptySeed, olderFileSeed } from '../engine/browser/seeds/smallSeeds';
import { type GalleryState, text, on, savedMail } from './stateKit';

export const olderFileStates: GalleryState[] = [
  { id: 'telmdesigner', build: () => on(olderFileSeed()) },
  { id: 'telmdesigner2', build: () => on(olderFileSeed({}, 2)) },
  {
    id: 'contacts',
    build: () => {
      const e = emptySeed();
      e.state.displayName = 'Contacts';
      const t = e.createTable('Contacts', [
        { display_name: 'Name', field_type: { kind: 'text', max_len: 80 } },
        { display_name: 'Phone', field_type: { kind: 'text', max_len: 30 } },
        { display_name: 'Email', field_type: { kind: 'text', max_len: 120 } },
      ]);
      e.seedRows(t, [
        { name: text('Mara Quist'), phone: text('+44 20 7946 0001'), email: text('mara@example.org') },
        { name: text('Odo Lind'), phone: text('+44 20 7946 0002') },
      ]);
      return on(e);
    },
  },
  { id: 'telmbrowse', build: () => on(olderFileSeed()) },
  {
    id: 'telmgrids',
    build: () => {
      const e = olderFileSeed();
      e.state.tables.get('customer')?.grids.set('Short', {
        design: { name: 'Short', columns: [{ field: 'company' }, { field: 'city' }] },
        created_at: '2026-08-24 17:02:11',
        updated_at: '2026-08-24 17:02:11',
      });
      return on(e);
    },
  },
  { id: 'telmnumbers', build: () => on(olderFileSeed()) },
  { id: 'telmadopt', build: () => on(olderFileSeed({}, 2)) },
  {
    id: 'telmvariables',
    build: () => {
      const e = olderFileSeed();
      e.seedVariable('customer', 'Region', { kind: 'text' }, text('NORTH'));
      return on(e);
    },
  },
  { id: 'telmback', build: () => on(olderFileSeed({}, 2)) },
  {
    id: 'telmrds',
    build: () => {
      const e = olderFileSeed();
      e.seedReport({
        name: 'Balances',
        table: 'customer',
        layout: { layout: 'list', columns: [{ field: 'company' }, { field: 'baldue' }], totals: [{ field: 'baldue', summary: 'sum' }] },
      });
      return on(e);
    },
  },
  {
    id: 'telmmessages',
    build: () => {
      const e = bookshopSeed();
      e.handle({
        command: 'set_up_messages',
        args: {
          setup: {
            customers: e.tableNamed('Customers'),
            key: '_id',
            name: 'Messages',
            join_name: 'Their messages',
            names: {
              key: 'Customer',
              sent: 'Sent',
              from: 'From',
              to: 'To',
              cc: 'Cc',
              subject: 'Subject',
              text: 'Text',
              attachments: 'Attachments',
              message_id: 'Message id',
            },
            addresses: [{ source: 'field', field: 'email' }],
            keeps_originals: true,
          },
        },
      });
      return on(e, { mailFiles: savedMail() });
    },
  },
];

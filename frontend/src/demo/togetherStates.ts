// The gallery's states of people at work together: a form in use, a colleague's changes arriving,
// maintenance, a merge of edits, pairing a computer and a seat on another's database.
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { sharingSubstitute } from '../engine/browser/substitutes';
import { type GalleryState, later, COLLEAGUE, text, on, shop, commitAs } from './stateKit';

export const togetherStates: GalleryState[] = [
  {
    id: 'form',
    build: () =>
      shop((e, c) =>
        e.seedForm(c, {
          name: 'Customer card',
          items: [
            { item: 'text', text: 'Customer', at: { x: 2, y: 1, w: 40, h: 2 }, style: 'heading' },
            { item: 'field', field: 'name', at: { x: 2, y: 4, w: 40, h: 2 } },
            { item: 'field', field: 'email', at: { x: 2, y: 7, w: 40, h: 2 } },
            { item: 'field', field: 'balance', at: { x: 44, y: 7, w: 20, h: 2 } },
          ],
        }),
      ),
  },
  {
    id: 'news',
    build: () => {
      const e = bookshopSeed();
      const c = e.tableNamed('Customers');
      later(4000, () =>
        commitAs(e, COLLEAGUE, {
          command: 'commit_edit',
          args: {
            table: c,
            edits: [
              {
                edit: 'update',
                id: 1,
                version: e.state.tables.get(c)!.rows.find((r) => r.id === 1)?.version ?? 0,
                values: { name: text('Ada Ashworth-Lane') },
              },
            ],
          },
        }),
      );
      later(9000, () => e.seedLock(c, 3, COLLEAGUE));
      later(14000, () => {
        const row = e.state.tables.get(c)!.rows.find((r) => r.id === 26);
        if (row) commitAs(e, COLLEAGUE, { command: 'commit_edit', args: { table: c, edits: [{ edit: 'delete', id: 26, version: row.version }] } });
      });
      later(20000, () => e.seedUnlock(c, 3));
      return on(e);
    },
  },
  {
    id: 'closed',
    build: () => {
      const e = bookshopSeed();
      later(6000, () => e.seedMaintenance(COLLEAGUE));
      later(22000, () => e.seedReopen());
      return on(e);
    },
  },
  {
    id: 'merge',
    build: () => {
      const e = bookshopSeed();
      const c = e.tableNamed('Customers');
      later(10000, () => {
        const row = e.state.tables.get(c)!.rows.find((r) => r.id === 1);
        if (row)
          commitAs(e, COLLEAGUE, {
            command: 'commit_edit',
            args: { table: c, edits: [{ edit: 'update', id: 1, version: row.version, values: { name: text('Ada A. Ashworth') } }] },
          });
      });
      return on(e);
    },
  },
  {
    id: 'pairing',
    build: () => ({
      ...shop(),
      sharing: sharingSubstitute({
        nearby: [
          {
            instance: 'front-desk',
            database: 'Bookshop',
            server: 'FRONT-DESK',
            address: '192.168.1.20:47213',
            addresses: ['192.168.1.20'],
            fingerprint: 'AB:CD:EF:01',
            protocol: 1,
          },
        ],
      }),
    }),
  },
  {
    id: 'seated',
    build: () => ({
      ...shop(),
      sharing: sharingSubstitute({
        desks: [
          { person: 'Bram Bellweather', device: 'Stock room PC', address: '192.168.1.31' },
          { person: 'Ada Ashworth', device: 'Front desk laptop', address: '192.168.1.32' },
        ],
      }),
    }),
  },
];

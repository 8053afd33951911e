// The gallery's states of imports: guessed types, a refused import, the choice of how rows meet the
// records there, and an update of the records matched on a key field.
import { type GalleryState, shop, withImporter } from './stateKit';

export const importStates: GalleryState[] = [
  {
    id: 'guessed',
    build: () => ({
      ...withImporter(shop(), {
        columns: [
          { name: 'Name', kind: 'text' },
          { name: 'Joined', kind: 'date' },
        ],
        rows: [['Ada', '2024-01-02']],
      }),
    }),
  },
  {
    id: 'importrefused',
    build: () => ({
      ...withImporter(shop(), {
        columns: [{ name: 'Email', kind: 'text' }],
        rows: [['ada.ashworth@example.org']],
        failing: { error: 'invalid', data: { message: "'Email' cannot hold that: it holds text, up to 200 characters.", said: null } },
      }),
    }),
  },
  {
    id: 'approach',
    build: () => ({
      ...withImporter(shop(), { columns: [{ name: 'Email', kind: 'text' }], rows: [['ada.ashworth@example.org']] }),
    }),
  },
  {
    id: 'importupdate',
    // Two balances change, one already holds what the file says, and one address is nobody's yet.
    build: () => ({
      ...withImporter(shop(), {
        name: 'customers',
        columns: [
          { name: 'Email', kind: 'text' },
          { name: 'Balance', kind: 'decimal' },
        ],
        rows: [
          ['ada.ashworth@example.org', '12.00'],
          ['bram.bellweather@example.org', '137.00'],
          ['cora.caldicott@example.org', '300.00'],
          ['new.reader@example.org', '25.00'],
        ],
      }),
    }),
  },
];

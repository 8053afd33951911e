// The gallery's states of the program and its people: an update offered, apps, backups not kept,
// and the members of a shared database.
import { updatesSubstitute } from '../engine/browser/substitutes';
import { type GalleryState, shop } from './stateKit';

export const programStates: GalleryState[] = [
  {
    id: 'update',
    build: () => ({
      ...shop(),
      updates: updatesSubstitute({
        version: '1.0.0',
        latest: { version: '1.1.0', url: 'https://example.org/velkora/1.1.0', notes: 'Faster finds and a clearer import wizard.' },
      }),
    }),
  },
  { id: 'update-flatpak', build: () => ({ ...shop(), updates: updatesSubstitute({ version: '1.0.0', keeper: 'flathub' }) }) },
  {
    id: 'apps',
    build: () =>
      shop((e, c) => {
        e.state.apps.push({ name: 'Sales', tables: [c, e.tableNamed('Invoices')] }, { name: 'Books', tables: [e.tableNamed('Invoice Lines')] });
      }),
  },
  {
    id: 'nobackups',
    build: () => ({
      ...shop(),
      restore: {
        points: [],
        status: {
          snapshots: 0,
          latest: null,
          total_bytes: 0,
          failures: 0,
          last_error: null,
          same_disk_as_database: false,
          remote: null,
          remote_snapshots: 0,
          remote_error: null,
          remote_listing_error: null,
          remote_listed: false,
          replaced_copies: 0,
          replaced_bytes: 0,
          oldest_replaced: null,
          change_not_kept: false,
        },
      },
    }),
  },
  {
    id: 'members',
    build: () =>
      shop((e) =>
        e.seedSignIns([
          {
            at: '2026-08-24 08:59:12',
            login: 'bram',
            user_id: 2,
            person: 'Bram Bellweather',
            device_id: 2,
            device_name: 'Stock room PC',
            outcome: 'ok',
            address: '192.168.1.31',
          },
          {
            at: '2026-08-24 09:40:03',
            login: 'cora',
            user_id: 3,
            person: 'Cora Caldicott',
            device_id: 1,
            device_name: 'Front desk laptop',
            outcome: 'suspended',
            address: '192.168.1.32',
          },
        ]),
      ),
  },
];

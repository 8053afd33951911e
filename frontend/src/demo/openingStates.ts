// The gallery's states of opening a database and reaching the program: a fresh start, read-only,
// slow, silent and unreachable programs, a restore, another file's log set aside at opening, older
// files, and the reports pinned at home.
import { emptySeed, olderFileSeed } from '../engine/browser/seeds/smallSeeds';
import { filesSubstitute } from '../engine/browser/substitutes';
import { type GalleryState, on, shop, bookshopState, failingEngine, nothingOpen, withReport } from './stateKit';

export const openingStates: GalleryState[] = [
  { id: 'bookshop', build: bookshopState },
  { id: 'new', build: () => on(emptySeed(), { restore: { points: [] } }) },
  { id: 'readonly', build: () => shop(undefined, { as: 'user' }) },
  { id: 'slow', build: () => ({ ...shop(undefined, { delay: 700 }), restore: { delay: 700 } }) },
  {
    id: 'silent',
    build: () => ({ engine: failingEngine({ error: 'internal', data: { message: 'database is locked' } }), restore: { failing: 'database is locked' } }),
  },
  {
    id: 'unreachable',
    build: () => ({
      ...shop(),
      restore: {
        points: [],
        offMachineError: 'the storage at backups.example.org did not answer',
        status: {
          snapshots: 0,
          latest: null,
          total_bytes: 0,
          failures: 3,
          last_error: 'the backup folder is not writable',
          same_disk_as_database: true,
          remote: 'backups.example.org',
          remote_snapshots: 0,
          remote_error: 'the storage did not answer',
          remote_listing_error: 'the storage did not answer',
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
    id: 'waiting',
    build: () => ({
      ...shop(),
      restore: {
        points: [
          {
            stamp: '20260823-180000',
            at: { year: 2026, month: 8, day: 23, hour: 18, minute: 0, second: 0, offset_minutes: 120 },
            days_ago: 1,
            bytes: 482130,
            on_this_computer: '/home/demo/Documents/Bookshop backups/20260823-180000.vlk',
            off_machine: null,
          },
        ],
      },
    }),
  },
  {
    id: 'restored',
    build: () => ({
      ...shop(),
      restore: {
        report: { restore: { restored_from: '20260823-180000', previous_database: '/home/demo/Documents/Bookshop before restore.vlk', other_database: false } },
      },
    }),
  },
  {
    id: 'setaside',
    build: () => ({
      ...shop(),
      restore: {
        report: {
          logs_set_aside: ['/home/demo/Documents/Bookshop.vlk-wal.set-aside-1', '/home/demo/Documents/Bookshop.vlk-shm.set-aside-1'],
        },
      },
    }),
  },
  {
    id: 'telmstart',
    build: () => ({
      engine: failingEngine(nothingOpen),
      restore: { nothingOpen: true },
      files: filesSubstitute({ startNotice: { not_found: { path: '/home/demo/Documents/CUSTOMER.vlk', display_name: 'CUSTOMER' } } }),
    }),
  },
  { id: 'telmstart2', build: () => on(olderFileSeed({}, 2)) },
  { id: 'report', build: () => shop((e) => withReport(e, 'list')) },
  { id: 'crosstablevels', build: () => shop((e) => withReport(e, 'crosstab')) },
  { id: 'crosstabtotals', build: () => shop((e) => withReport(e, 'crosstabtotals')) },
  { id: 'telmcrosstab', build: () => on(olderFileSeed({}, 2)) },
  { id: 'telmyears', build: () => on(olderFileSeed()) },
];

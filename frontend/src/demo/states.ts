// The gallery's prepared states, in the order of its bar: each builds the in-page substitutes the
// application page then runs on. A timed change acts on its own state's engine only.
import type { HostAdapter } from '../engine/client';
import type { MailFilesAdapter } from '../app/host';
import type { EngineCommand, Value } from '../engine/generated/commands';
import { BrowserEngine } from '../engine/browser/browserEngine';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { branchesSeed } from '../engine/browser/seeds/branches';
import { emptySeed, invoiceLinesSeed, olderFileSeed } from '../engine/browser/seeds/smallSeeds';
import { filesSubstitute, sharingSubstitute, updatesSubstitute } from '../engine/browser/substitutes';
import { demoImporter, type DemoFile } from './demoImporter';
import { browserMailFiles } from '../screens/messages/browserMailFiles';
import { browserHost, type BrowserServices } from '../app/browserHost';

/** What a state's build hands the page; what it leaves out gets the gallery's defaults. */
export interface Built extends BrowserServices {
  engine: HostAdapter;
  /** The engine's database name, for the restore substitute's start-up report. */
  name?: () => string;
}

/** A state: its id in the page address, and the build of its substitutes. Its name (the button's
 * label) and its note (what to look at) are in the word catalogues under `gallery.` and the id. */
export interface GalleryState {
  id: string;
  build: () => Built;
}

/** A colleague's timed change, made on that state's own engine. */
const later = (ms: number, change: () => void) => void setTimeout(change, ms);
const COLLEAGUE = 'Bram Bellweather';
const text = (value: string): Value => ({ type: 'text', value });

function on(engine: BrowserEngine, more: Omit<Built, 'engine' | 'name'> = {}): Built {
  return { engine, name: () => engine.state.displayName, ...more };
}

/** A state whose importer reads one prepared file and runs it into the state's own engine. */
function withImporter(built: Built, file: DemoFile): Built {
  return { ...built, importer: demoImporter(built.engine, file) };
}

function shop(extra?: (e: BrowserEngine, customers: string) => void, options = {}): Built {
  const e = bookshopSeed(options);
  extra?.(e, e.tableNamed('Customers'));
  return on(e);
}

/** The bookshop as the gallery opens it: a style worn by high balances and a narrowed grant to the role User. */
function bookshopState(): Built {
  const e = bookshopSeed();
  const customers = e.tableNamed('Customers');
  e.seedStyle({ name: 'Overdue', size_pt: 12, bold: true, align: 'left', color: '#b91c1c' });
  e.state.tables.get(customers)!.def.fields.find((f) => f.ident === 'balance')!.formatting = [{ when: 'Balance > 500', style: 'Overdue' }];
  e.seedGrant('User', customers, { read: true, create: true, update: true, delete: false }, { notes: 'hidden', balance: 'read_only' }, 'Balance > 0');
  return on(e);
}

/** A folder of saved messages for the messages state's "bring in a folder": one from a customer, one from nobody known. */
function savedMail(): MailFilesAdapter {
  const eml = (from: string, subject: string, date: string, body: string) =>
    btoa(
      `From: ${from}\r\nTo: orders@bookshop.example.org\r\nSubject: ${subject}\r\nDate: ${date}\r\nMessage-ID: <${subject.length}.${date.length}@example.org>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n${body}\r\n`,
    );
  const mail = browserMailFiles();
  mail.setDemoFolder('/home/demo/Documents/Saved mail', [
    {
      name: 'Order for Saturday.eml',
      bytes: eml(
        'Ada Ashworth <ada.ashworth@example.org>',
        'Order for Saturday',
        'Fri, 21 Aug 2026 09:30:00 +0100',
        'Could you keep the atlas for me until Saturday?',
      ),
    },
    {
      name: 'Newsletter.eml',
      bytes: eml('News <news@publisher.example.com>', 'New titles this autumn', 'Mon, 24 Aug 2026 07:00:00 +0000', 'Our autumn list is out.'),
    },
  ]);
  return mail;
}

const failingEngine = (error: unknown): HostAdapter => ({ execute: () => Promise.reject(error) });

const nothingOpen = {
  error: 'invalid',
  data: { message: 'no database is open', said: { key: 'file.nothingOpen', params: {} } },
};

function commitAs(e: BrowserEngine, person: string, command: EngineCommand): void {
  e.runAs(person, command);
}

function withReport(e: BrowserEngine, layout: 'list' | 'crosstab' | 'crosstabtotals' | 'chart'): void {
  const invoices = e.tableNamed('Invoices');
  const report =
    layout === 'list'
      ? {
          layout: 'list' as const,
          columns: [{ field: 'number' }, { field: 'raised' }, { field: 'total' }],
          group_by: 'paid',
          totals: [{ field: 'total', summary: 'sum' as const }],
        }
      : layout === 'chart'
        ? { layout: 'chart' as const, kind: 'bar' as const, label: 'paid', cell: { field: 'total', summary: 'sum' as const } }
        : {
            layout: 'crosstab' as const,
            down: 'customer',
            across: 'paid',
            cell: { field: 'total', summary: 'sum' as const },
            ...(layout === 'crosstabtotals' ? { row_totals: 'both' as const } : {}),
          };
  e.seedReport({ name: 'Invoices by payment', table: invoices, title: 'Invoices by payment', layout: report });
  e.seedPin('Invoices by payment');
}

export const galleryStates: GalleryState[] = [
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
            at: { year: 2026, month: 8, day: 23, hour: 18, minute: 0, second: 0 },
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
  { id: 'workedout', build: () => on(invoiceLinesSeed()) },
  {
    id: 'rules',
    build: () =>
      shop((e, c) => e.seedRules(c, 'balance', [{ rule: 'between', from: { type: 'decimal', value: '0' }, to: { type: 'decimal', value: '1000' } }])),
  },
  {
    id: 'choices',
    build: () =>
      shop((e) =>
        e.seedRules(e.tableNamed('Invoice Lines'), 'title', [
          {
            rule: 'one_of',
            values: ['The Quiet Orchard', 'Maps of Small Rivers', 'A Year of Bread', 'The Lantern Keeper', 'Salt and Stone', 'Letters to a Lighthouse'].map(
              text,
            ),
            several: false,
            from: null,
          },
        ]),
      ),
  },
  {
    id: 'lookuplists',
    build: () =>
      shop((e, c) =>
        e.seedRules(e.tableNamed('Invoices'), 'customer', [
          { rule: 'one_of', values: [], several: false, from: { table: c, field: '_id', when: null, order_by: null, only: false } },
        ]),
      ),
  },
  {
    id: 'startsas',
    build: () =>
      shop((e, c) => {
        e.seedDefault(c, 'on_account', { default: 'value', value: { type: 'boolean', value: true } });
        e.seedDefault(c, 'balance', { default: 'value', value: { type: 'decimal', value: '0.00' } });
      }),
  },
  {
    id: 'summary',
    build: () =>
      shop((e) => {
        e.seedQuery('Totals by payment', { table: e.tableNamed('Invoices'), group_by: ['paid'], summaries: [{ field: 'total', summary: 'sum' }] });
        e.seedQueryPin('Totals by payment');
      }),
  },
  { id: 'twofield', build: () => on(branchesSeed()) },
  { id: 'uniquetogether', build: () => on(branchesSeed({ uniqueTogether: true })) },
  {
    id: 'joinedreport',
    build: () => {
      const e = invoiceLinesSeed();
      e.seedReport({
        name: 'Lines',
        table: e.tableNamed('Lines'),
        layout: { layout: 'list', columns: [{ field: 'item' }, { field: 'amount' }], totals: [{ field: 'amount', summary: 'sum' }] },
      });
      return on(e);
    },
  },
  {
    id: 'exportcsv',
    build: () => shop((e, c) => void e.seedRows(c, [{ name: text('=HYPERLINK("http://example.org")'), email: text('formula@example.org') }])),
  },
  {
    id: 'macro',
    build: () =>
      shop((e, c) => {
        e.seedFind(c, 'On account', { requests: [{ criteria: [{ field: 'on_account', test: 'is', value: { type: 'boolean', value: true } }] }] });
        e.seedMacro(c, {
          name: 'On account by name',
          key: 'F6',
          steps: [
            { step: 'run_find', name: 'On account' },
            { step: 'sort_by', field: 'name' },
          ],
        });
      }),
  },
  {
    id: 'panel',
    build: () =>
      shop((e) =>
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Invoice',
          items: [
            { item: 'field', field: 'number', at: { x: 2, y: 1, w: 30, h: 2 } },
            { item: 'related', relationship: 'Lines on this invoice', columns: ['title', 'quantity'], at: { x: 2, y: 4, w: 90, h: 12 } },
          ],
        }),
      ),
  },
  {
    id: 'lines',
    build: () =>
      shop((e) =>
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Invoice lines',
          items: [{ item: 'related', relationship: 'Lines on this invoice', at: { x: 2, y: 1, w: 90, h: 14 } }],
        }),
      ),
  },
  {
    id: 'linesstyled',
    build: () =>
      shop((e) => {
        e.seedStyle({ name: 'Heading', size_pt: 16, bold: true });
        e.seedForm(e.tableNamed('Invoices'), {
          name: 'Styled invoice',
          items: [
            { item: 'text', text: 'Invoice', at: { x: 2, y: 1, w: 40, h: 2 }, style_name: 'Heading' },
            { item: 'related', relationship: 'Lines on this invoice', at: { x: 2, y: 4, w: 90, h: 12 } },
          ],
        });
      }),
  },
  {
    id: 'wideform',
    build: () =>
      shop((e, c) =>
        e.seedForm(c, {
          name: 'Wide card',
          width: 240,
          items: [
            { item: 'field', field: 'name', at: { x: 2, y: 1, w: 120, h: 2 } },
            { item: 'field', field: 'notes', at: { x: 124, y: 1, w: 110, h: 8 } },
          ],
        }),
      ),
  },
  {
    id: 'formgone',
    build: () => shop((e, c) => e.seedForm(c, { name: 'Old card', items: [{ item: 'field', field: 'fax', at: { x: 2, y: 1, w: 40, h: 2 } }] })),
  },
  {
    id: 'finds',
    build: () =>
      shop((e, c) => {
        e.seedFind(c, 'On account', { requests: [{ criteria: [{ field: 'on_account', test: 'is', value: { type: 'boolean', value: true } }] }] });
        e.seedFind(c, 'No email', { requests: [{ criteria: [{ field: 'email', test: 'empty' }] }] });
        e.seedFind(c, 'Over 500', { requests: [{ criteria: [{ field: 'balance', test: 'more_than', value: { type: 'decimal', value: '500' } }] }] });
      }),
  },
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
    build: () => ({
      ...withImporter(shop(), {
        columns: [
          { name: 'Email', kind: 'text' },
          { name: 'Balance', kind: 'decimal' },
        ],
        rows: [['ada.ashworth@example.org', '12.00']],
      }),
    }),
  },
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

/** The catalogue key of a state's name or note: the id with each "-x" made "X". */
export function stateKey(state: GalleryState, part: 'name' | 'note'): string {
  return `gallery.${state.id.replace(/-(\w)/g, (_m, c: string) => c.toUpperCase())}.${part}`;
}

/** The keys of every state's name and note, and of the bar's heading. */
export const galleryKeys = ['gallery.heading', ...galleryStates.flatMap((s) => [stateKey(s, 'name'), stateKey(s, 'note')])];

export function stateById(id: string | null): GalleryState {
  return galleryStates.find((s) => s.id === id) ?? galleryStates[0]!;
}

export function defaults(built: Built) {
  return browserHost(built.engine, built.name ?? (() => 'Bookshop'), built);
}

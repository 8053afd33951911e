// What the gallery's states are built of: the record a state's build hands the page, and the helpers
// the states share (the bookshop as opened, a colleague's timed change, an importer, a pinned report).
import type { HostAdapter } from '../engine/client';
import type { MailFilesAdapter } from '../engine/host';
import type { EngineCommand, Value } from '../wire/generated/commands';
import { BrowserEngine } from '../engine/browser/browserEngine';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { demoImporter, type DemoFile } from './demoImporter';
import { browserMailFiles } from '../app/browser/browserMailFiles';
import type { BrowserServices } from '../app/browser/browserHost';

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
export const later = (ms: number, change: () => void) => void setTimeout(change, ms);
export const COLLEAGUE = 'Bram Bellweather';
export const text = (value: string): Value => ({ type: 'text', value });

export function on(engine: BrowserEngine, more: Omit<Built, 'engine' | 'name'> = {}): Built {
  return { engine, name: () => engine.state.displayName, ...more };
}

/** A state whose importer reads one prepared file and runs it into the state's own engine. */
export function withImporter(built: Built, file: DemoFile): Built {
  return { ...built, importer: demoImporter(built.engine, file) };
}

export function shop(extra?: (e: BrowserEngine, customers: string) => void, options = {}): Built {
  const e = bookshopSeed(options);
  extra?.(e, e.tableNamed('Customers'));
  return on(e);
}

/** The bookshop as the gallery opens it: a style worn by high balances and a narrowed grant to the role User. */
export function bookshopState(): Built {
  const e = bookshopSeed();
  const customers = e.tableNamed('Customers');
  e.seedStyle({ name: 'Overdue', size_pt: 12, bold: true, align: 'left', color: '#b91c1c' });
  e.state.tables.get(customers)!.def.fields.find((f) => f.ident === 'balance')!.formatting = [{ when: 'Balance > 500', style: 'Overdue' }];
  e.seedGrant('User', customers, { read: true, create: true, update: true, delete: false }, { notes: 'hidden', balance: 'read_only' }, 'Balance > 0');
  return on(e);
}

/** A folder of saved messages for the messages state's "bring in a folder": one from a customer, one from nobody known. */
export function savedMail(): MailFilesAdapter {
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

export const failingEngine = (error: unknown): HostAdapter => ({ execute: () => Promise.reject(error) });

export const nothingOpen = {
  error: 'invalid',
  data: { message: 'no database is open', said: { key: 'file.nothingOpen', params: {} } },
};

export function commitAs(e: BrowserEngine, person: string, command: EngineCommand): void {
  e.runAs(person, command);
}

export function withReport(e: BrowserEngine, layout: 'list' | 'crosstab' | 'crosstabtotals' | 'chart'): void {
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

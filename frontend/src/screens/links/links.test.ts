import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, giveServices, resetHost, tableIn } from '../../testing/fakeHost';
import { form as formOf, tableDef } from '../../testing/records';
import { cleanLinkName, isNewerLink, normalizeDatabaseId, readRecordLink, writeRecordLink } from '../../wire/recordLink';
import { openableAddress } from './openable';
import { linkKindRefusal } from './linkKindRules';
import { linkKinds, memoryLinkKinds } from './linkKinds.svelte';
import { links } from './links.svelte';
import { app } from '../../app/appStore.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { pageHost, type GridPlace } from '../../engine/host';
import { suggestedFileName } from '../../app/files.svelte';
import type { RecentDatabase } from '../../wire/protocol';

const id = '0123456789abcdef0123456789abcdef';
const other = 'fedcba9876543210fedcba9876543210';

describe('record links', () => {
  it.each([
    [`velk://record/${id}/customers/42`, { kind: 'record', database: id, table: 'customers', record: 42 }],
    [`VELK://RECORD/${id.toUpperCase()}/customers/42/`, { kind: 'record', database: id, table: 'customers', record: 42 }],
    [`velk://table/01234567-89ab-cdef-0123-456789abcdef/Kunden_2`, { kind: 'table', database: id, table: 'Kunden_2' }],
    [
      ` \ufeffvelk://record/${id}/t/9007199254740991?form=A&form=B+C&made=x%2By#top `,
      { kind: 'record', database: id, table: 't', record: 9007199254740991, form: 'B C', made: 'x+y' },
    ],
  ])('reads %s', (text, link) => expect(readRecordLink(text)).toEqual(link));

  it.each([
    `velk://record/${id}/t/0`,
    `velk://record/${id}/t/042`,
    `velk://record/${id}/t/12345678901234567`,
    `velk://record/${id}/t/9007199254740992`,
    `velk://record/${id}/t/1//`,
    `velk://table/${id}/t/1`,
    `velk://record/${id}/t`,
    `velk://table/${id}/a%20b`,
    `velk://table/${id}/t?form=%4`,
    `velk://table/${id}/t?form=%ff`,
    `velk://table/${id}/a b`,
    `velk://table/${id}/t\u0085`,
    `velk:table/${id}/t`,
  ])('refuses %s', (text) => expect(readRecordLink(text)).toBeNull());

  it('writes links that read back, encoding everything outside the unreserved characters', () => {
    const link = {
      kind: 'record' as const,
      database: id.toUpperCase(),
      table: 'Kunden',
      record: 7,
      form: "Entry (it's)",
      databaseName: 'Bishop & Daughters',
      made: '2026-03-09 10:00:00',
    };
    const text = writeRecordLink(link);
    expect(text).toBe(`velk://record/${id}/Kunden/7?form=Entry%20%28it%27s%29&db=Bishop%20%26%20Daughters&made=2026-03-09%2010%3A00%3A00`);
    expect(readRecordLink(text)).toEqual({ ...link, database: id });
    expect(writeRecordLink({ kind: 'table', database: id, table: 't' })).toBe(`velk://table/${id}/t`);
  });

  it('tells newer links, normalises identities and cleans names', () => {
    expect(isNewerLink(`velk://report/${id}/x`)).toBe(true);
    expect(isNewerLink(`velk://record/${id}/x`)).toBe(false);
    expect(isNewerLink(`velk:report/${id}`)).toBe(false);
    expect(normalizeDatabaseId('0123-4567')).toBeNull();
    expect(cleanLinkName(` ${'a'.repeat(90)}\u200b `)).toBe(`${'a'.repeat(79)}…`);
  });
});

describe('openable addresses', () => {
  it.each([
    ['TEL: +44 (20) 7946-0958', 'tel:+44(20)7946-0958'],
    ['https://', null],
    ['https://example.org/a b', null],
    ['  https://example.org/x  ', 'https://example.org/x'],
    ['ann@example.org', 'mailto:ann@example.org'],
    ['ann@example.o', null],
    ['Obsidian://open?vault=x', 'Obsidian://open?vault=x'],
    ['zotero://select', null],
    ['javascript:alert(1)', null],
    ['', null],
  ])('%j opens %j', (text, address) => expect(openableAddress(text, ['obsidian'])).toBe(address));

  it('opens nothing for values that are not text', () => {
    expect(openableAddress({ type: 'integer', value: 5 }, [])).toBeNull();
  });
});

describe('kinds of link', () => {
  it.each([
    ['obsidian', [], null],
    ['obsidian////', [], 'notAScheme'],
    ['Obsidian://', [], null],
    ['JavaScript:', [], 'never'],
    ['https', [], 'builtIn'],
    ['zotero', ['Zotero'], 'already'],
    ['zotero', Array.from({ length: 40 }, (_, i) => `k${i}`), 'tooMany'],
    ['2go', [], 'notAScheme'],
  ])('%j with %j added is refused as %s', (name, added, code) => expect(linkKindRefusal(name, added)).toBe(code));

  it('adds and removes in the page, and shows the refusal text of the window layer', async () => {
    giveServices({ linkKinds: memoryLinkKinds() });
    await linkKinds.load();
    expect(await linkKinds.add(' Obsidian:// ')).toBe(true);
    expect(linkKinds.openable).toEqual(['obsidian']);
    expect(await linkKinds.add('obsidian')).toBe(false);
    await linkKinds.remove(' OBSIDIAN ');
    expect(linkKinds.kinds.added).toEqual([]);
    giveServices({
      linkKinds: {
        list: async () => linkKinds.kinds,
        add: async () => Promise.reject(new Error('/x could not be written: full')),
        remove: async () => linkKinds.kinds,
      },
    });
    expect(await linkKinds.add('zotero')).toBe(false);
    expect(linkKinds.failure).toBe('/x could not be written: full');
    resetHost();
  });
});

describe('file names of new databases', () => {
  it.each([
    ['***', 'Database.vlk'],
    ['A / B', 'A B.vlk'],
    ['  Bishop &   Daughters ', 'Bishop & Daughters.vlk'],
  ])('%j is offered %j', (name, file) => expect(suggestedFileName(name)).toBe(file));
});

describe('following links', () => {
  const recent = (path: string, database_id: string | null, over: Partial<RecentDatabase> = {}): RecentDatabase => ({
    path,
    display_name: path.split('/').at(-1)!,
    last_opened: '2026-03-01 09:00:00',
    exists: true,
    database_id,
    set_aside: false,
    ...over,
  });
  let arrivals: string[];
  let handOver: boolean;
  let recentList: RecentDatabase[];

  beforeEach(() => {
    arrivals = [];
    handOver = false;
    recentList = [];
    links.dismiss();
    app.reset();
    giveServices({
      arrivals: {
        take: async () => ({ links: arrivals.splice(0), files: [], new_databases: [] }),
        handOver: async () => handOver,
      },
    });
    giveServices({ files: { recentForLinks: async () => recentList } as never });
    giveServices({ sharing: { known: async () => [] } as never });
  });

  afterEach(() => resetHost());

  it('of several links that arrive together follows only the last', async () => {
    app.report = { database_id: id, display_name: 'Shop' } as never;
    const described: string[] = [];
    fakeHost(async (c) => {
      described.push(tableIn(c));
      return { response: 'table', data: tableDef({ ident: tableIn(c), display_name: 'X' }) };
    });
    arrivals = [`velk://table/${id}/first`, `velk://table/${id}/second`];
    await links.start();
    await links.collect();
    expect(described).toEqual(['second']);
    expect(navigation.view).toEqual({ screen: 'table', table: 'second', form: null });
  });

  it('notes that another window took a link to its database', async () => {
    handOver = true;
    await links.open(`velk://table/${other}/t`);
    expect(links.notes).toEqual([{ kind: 'otherWindow' }]);
  });

  it('offers the one recent file not set aside, lists all when every one is set aside', async () => {
    recentList = [recent('/a/Shop.vlk', other), recent('/b/Shop copy.vlk', other, { set_aside: true }), recent('/c/Else.vlk', id)];
    await links.open(`velk://table/${other}/t`);
    expect(links.question).toMatchObject({ kind: 'open', name: 'Shop.vlk', to: { kind: 'file', path: '/a/Shop.vlk' } });
    recentList = [recent('/a/Shop.vlk', other, { set_aside: true }), recent('/b/Shop copy.vlk', other, { set_aside: true })];
    await links.open(`velk://table/${other}/t`);
    expect(links.question?.kind).toBe('which');
  });

  it('says when the file a link names has gone, or names the database the link was made in', async () => {
    recentList = [recent('/a/Shop.vlk', other, { exists: false })];
    await links.open(`velk://table/${other}/t`);
    expect(links.question).toMatchObject({ kind: 'missing', name: 'Shop.vlk', path: '/a/Shop.vlk' });
    recentList = [];
    await links.open(`velk://table/${other}/t?db=${'x'.repeat(85)}`);
    expect(links.question).toMatchObject({ kind: 'unknown', name: `${'x'.repeat(79)}…` });
  });

  it('tells a malformed link from a newer one', async () => {
    await links.open('velk:nothing');
    expect(links.question).toEqual({ kind: 'malformed' });
    await links.open(`velk://report/${id}/Sales`);
    expect(links.question).toEqual({ kind: 'newer' });
  });

  it('copies a link to this table, or says why there is none', async () => {
    const write = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: write }, configurable: true });
    await links.copy(null, 'table', 'customers', 'Customers');
    expect(links.copyProblem).toEqual({ from: 'table', why: 'noIdentity' });
    app.report = { database_id: id, display_name: 'Shop' } as never;
    await links.copy(null, 'table', 'customers', 'Customers');
    expect(write).toHaveBeenCalledWith(`velk://table/${id}/customers?db=Shop&table=Customers`);
    expect(links.copied).toBe('table');
  });

  it.each([
    ['Entry', 'Entry', []],
    ['Gone', null, [{ kind: 'formGone', form: 'Gone' }]],
  ])('opens a table with the form %j the link names when the table still has it', async (named, form, notes) => {
    app.report = { database_id: id, display_name: 'Shop' } as never;
    fakeHost(async (c) => {
      if (c.command === 'list_forms') {
        const saved = (name: string) => ({ form: formOf({ name }), created_at: '2026-03-01 09:00:00', updated_at: '2026-03-01 09:00:00' });
        return { response: 'forms', data: [saved('Summary'), saved('Entry')] };
      }
      return { response: 'table', data: tableDef({ ident: tableIn(c), display_name: 'T' }) };
    });
    await links.open(`velk://table/${id}/customers?form=${named}`);
    expect([navigation.view, links.notes]).toEqual([{ screen: 'table', table: 'customers', form }, notes]);
  });

  describe('a link to a deleted record', () => {
    const seam = { ...pageHost().areas.grid };
    let offer: { ids: number[]; table?: string } | null;
    let undone: boolean;
    const undo = vi.fn(async () => undone);

    beforeEach(async () => {
      offer = null;
      undone = true;
      undo.mockClear();
      Object.assign(pageHost().areas.grid, { table: () => 'customers', place: () => null, undoable: () => offer, undo });
      app.report = { database_id: id, display_name: 'Shop' } as never;
      fakeHost(async (c) => {
        if (c.command === 'describe_table') return { response: 'table', data: tableDef({ ident: 'customers', display_name: 'Customers' }) };
        throw { error: 'not_found', data: { what: 'record', said: { key: 'record.deleted', params: {} } } };
      });
      await links.open(`velk://record/${id}/customers/7`);
    });

    afterEach(() => Object.assign(pageHost().areas.grid, seam));

    it('offers to put it back only while the grid can undo the deletion that took it', () => {
      const note = links.notes[0]!;
      expect(note).toMatchObject({ kind: 'deleted', database: id, table: 'customers', id: 7 });
      const cases: [typeof offer, string, boolean][] = [
        [null, 'customers', false],
        [{ ids: [8] }, 'customers', false],
        [{ ids: [6, 7] }, 'customers', true],
        [{ ids: [7], table: 'orders' }, 'customers', false],
        [{ ids: [7] }, 'orders', false],
      ];
      for (const [standing, shown, offered] of cases) {
        offer = standing;
        pageHost().areas.grid.table = () => shown;
        expect([standing, shown, links.canPutBack(note)]).toEqual([standing, shown, offered]);
      }
      offer = { ids: [7] };
      pageHost().areas.grid.table = () => 'customers';
      expect(links.canPutBack({ ...note, database: other } as typeof note)).toBe(false);
    });

    it('puts it back through the grid and lets the notes go, keeping them when the undo fails', async () => {
      const note = links.notes[0]!;
      expect(await links.putBack(note)).toBe(false);
      expect(undo).not.toHaveBeenCalled();
      offer = { ids: [7] };
      undone = false;
      expect(await links.putBack(note)).toBe(false);
      expect(links.notes).toEqual([note]);
      undone = true;
      expect(await links.putBack(note)).toBe(true);
      expect(undo).toHaveBeenCalledTimes(2);
      expect(links.notes).toEqual([]);
    });
  });

  describe('landing on a record', () => {
    const seam = { ...pageHost().areas.grid };
    const byFind = { requests: [{ criteria: [] }] };
    let place: GridPlace;
    let onPage: number[];
    let located: { find: unknown; sort: unknown }[];
    let positions: (number | null)[];
    const restored: GridPlace[] = [];

    beforeEach(() => {
      place = {
        table: 'customers',
        find: byFind,
        findName: 'Lyon',
        findSaid: null,
        relatedTo: null,
        sort: [{ field: 'name', descending: false }],
        id: null,
        offset: 0,
        busy: false,
      };
      onPage = [];
      located = [];
      positions = [];
      restored.length = 0;
      Object.assign(pageHost().areas.grid, {
        table: () => place.table,
        place: () => place,
        restore: async (to: GridPlace) => {
          restored.push(to);
          place = to;
        },
        showRow: (rowId: number) => onPage.includes(rowId),
      });
      app.report = { database_id: id, display_name: 'Shop' } as never;
      fakeHost(async (c) => {
        if (c.command === 'describe_table') return { response: 'table', data: tableDef({ ident: tableIn(c), display_name: 'T' }) };
        if (c.command === 'locate_record') located.push({ find: c.args.find, sort: c.args.sort });
        return { response: 'located', data: { position: positions.shift() ?? null } };
      });
    });

    afterEach(() => Object.assign(pageHost().areas.grid, seam));

    it('stays on the page that shows the record, and moves within the find to the page that holds it', async () => {
      onPage = [7];
      positions = [3];
      await links.open(`velk://record/${id}/customers/7`);
      expect([restored, links.notes, links.landedOn]).toEqual([[], [], { database: id, table: 'customers', id: 7 }]);
      positions = [120];
      await links.open(`velk://record/${id}/customers/7`);
      expect(restored).toMatchObject([{ table: 'customers', find: byFind, findName: 'Lyon', sort: place.sort, offset: 100, id: 7 }]);
    });

    it('shows all records when the record is outside the find, and says when it is not on its page after all', async () => {
      positions = [null, 75];
      await links.open(`velk://record/${id}/customers/7`);
      expect(located.map((l) => l.find)).toEqual([byFind, null]);
      expect(restored).toMatchObject([{ find: null, findName: null, offset: 50 }]);
      expect(links.notes).toEqual([{ kind: 'shownAll' }, { kind: 'notOnPage' }]);
      expect(links.landedOn).toBeNull();
    });

    it('does not locate a record of another table with the find and sort of the table shown', async () => {
      onPage = [7];
      positions = [0];
      await links.open(`velk://record/${id}/orders/7`);
      expect(located).toEqual([{ find: null, sort: [] }]);
      expect(restored).toMatchObject([{ table: 'orders', find: null, sort: [], offset: 0 }]);
      expect(links.landedOn).toEqual({ database: id, table: 'orders', id: 7 });
    });
  });
});

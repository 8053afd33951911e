import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../testing/fakeHost';
import { navigation } from './window/navigation.svelte';
import { back, backKey, trailLength } from './back.svelte';
import { closing, settleClose } from './window/closing.svelte';
import { pageHost } from '../engine/host';
import { schema } from './schema.svelte';
import { appearance, chooseSize, nearestSize, printPage, sizeKeys, startAppearance, storedSize } from './window/appearance.svelte';
import { windowTitle } from './titles';
import { windowTitleStore } from './windowTitle.svelte';
import { app } from './appStore.svelte';
import type { OpenedDatabase } from '../wire/protocol';
import { shellWords } from './window/shellWords';
import { chooseLanguage } from '../i18n';
import { tableSummary } from '../testing/records';

const key = (k: string, more: Partial<KeyboardEvent> = {}) =>
  ({ key: k, ctrlKey: true, metaKey: false, altKey: false, shiftKey: false, ...more }) as KeyboardEvent;

beforeEach(() => {
  navigation.reset();
  schema.tables = [tableSummary({ ident: 'customers', display_name: 'Customers' }), tableSummary({ ident: 'orders', display_name: 'Orders' })];
  localStorage.clear();
  chooseLanguage('en');
});

afterEach(() => {
  back.stop();
  back.trail = [];
  back.here = null;
  vi.restoreAllMocks();
  vi.useRealTimers();
  resetHost();
});

describe('navigation shortcuts', () => {
  it.each([
    [key('s', { shiftKey: true }), { screen: 'sharing' }],
    [key('N', { shiftKey: true }), { screen: 'databases', creating: true }],
    [key('o'), { screen: 'databases', opening: true }],
    [key('h', { ctrlKey: false, metaKey: true }), { screen: 'home' }],
    [key(','), { screen: 'settings' }],
    [key('b'), { screen: 'restore' }],
    [key('d'), { screen: 'schema' }],
  ])('%o shows %o', (event, view) => {
    expect(navigation.shortcut(event)).toBe(true);
    expect(navigation.view).toEqual(view);
  });

  it.each([key('x', { shiftKey: true }), key('h', { altKey: true }), key('f'), key('h', { ctrlKey: false })])('does not handle %o', (event) => {
    expect(navigation.shortcut(event)).toBe(false);
    expect(navigation.view).toEqual({ screen: 'restore' });
  });

  it('designs and finds in the last table once there is one', () => {
    navigation.openTable('orders', null, 'Big');
    navigation.show({ screen: 'settings' });
    expect(navigation.shortcut(key('f'))).toBe(true);
    expect(navigation.view).toEqual({ screen: 'find', table: 'orders', form: null });
    navigation.openTable('orders', 'Entry', 'Big');
    expect(navigation.view).toEqual({ screen: 'table', table: 'orders', form: 'Entry' });
    navigation.shortcut(key('d'));
    expect(navigation.view).toEqual({ screen: 'schema', table: 'orders' });
  });

  it('moves between modes keeping the form and grid', () => {
    navigation.openTable('orders', null, 'Big');
    navigation.setMode('preview');
    expect(navigation.view).toEqual({ screen: 'preview', table: 'orders', form: null, grid: 'Big' });
    expect(navigation.mode).toBe('preview');
    navigation.setMode('summarise');
    expect(navigation.view).toEqual({ screen: 'query', table: 'orders' });
    navigation.reset();
    navigation.setMode('browse');
    expect(navigation.view).toEqual({ screen: 'restore' });
  });

  it('recognises the back and forward keys', () => {
    expect(backKey(key('ArrowLeft', { ctrlKey: false, altKey: true }))).toBe('back');
    expect(backKey(key('[', { ctrlKey: false, metaKey: true }))).toBe('back');
    expect(backKey(key(']', { ctrlKey: false, metaKey: true }))).toBe('forward');
    expect(backKey(key('ArrowLeft', { altKey: true }))).toBeNull();
  });
});

describe('the back trail', () => {
  const settle = () => new Promise((r) => setTimeout(r, 2));

  it('keeps the last 50 places and returns to the one before', async () => {
    back.start();
    for (let i = 1; i <= 52; i++) {
      navigation.show({ screen: 'macros', macro: `m${i}` });
      await settle();
    }
    expect(back.trail).toHaveLength(trailLength);
    expect(back.trail[0]!.view.macro).toBe('m2');
    expect(back.trail.at(-1)!.view.macro).toBe('m51');
    expect(back.said).toBe('Back to m51');
    await back.goBack();
    expect(navigation.view).toEqual({ screen: 'macros', macro: 'm51' });
    await settle();
    expect(back.trail.at(-1)!.view.macro).toBe('m50');
  });

  it('adds nothing while moving within the same records, and skips places of dropped tables', async () => {
    const place = { table: 'customers', find: null, findName: null, findSaid: null, relatedTo: null, sort: [], id: 1, offset: 0, busy: false };
    vi.spyOn(pageHost().areas.grid, 'place').mockImplementation(() => ({ ...place, table: navigation.view.table ?? 'customers' }));
    vi.spyOn(pageHost().areas.grid, 'table').mockImplementation(() => navigation.view.table ?? null);
    back.start();
    navigation.show({ screen: 'home' });
    await settle();
    navigation.openTable('customers');
    await settle();
    place.offset = 50;
    back.schedule();
    await settle();
    navigation.openTable('orders');
    await settle();
    expect(back.trail.map((e) => e.view.screen)).toEqual(['restore', 'home', 'table']);
    expect(back.where(back.trail.at(-1)!)).toBe('Customers, The grid');
    schema.tables = [tableSummary({ ident: 'orders', display_name: 'Orders' })];
    await back.goBack();
    expect(navigation.view).toEqual({ screen: 'home' });
  });

  it('empties on forget and then says there is nowhere to go', async () => {
    back.start();
    navigation.show({ screen: 'home' });
    await settle();
    navigation.show({ screen: 'about' });
    await settle();
    expect(back.canGoBack).toBe(true);
    back.forget();
    expect(back.canGoBack).toBe(false);
    expect(back.said).toBe('Nowhere to go back to yet');
  });

  it('asks about an unsaved form before going back to the form designer, and staying keeps the trail', async () => {
    back.start();
    navigation.show({ screen: 'forms', table: 'orders' });
    await settle();
    navigation.show({ screen: 'home' });
    await settle();
    vi.spyOn(pageHost().areas.designs, 'unsaved').mockReturnValue([{ kind: 'form', name: 'Entry' }]);
    closing.version++;
    await back.goBack();
    expect(closing.asking?.kinds).toEqual(['form']);
    closing.stay();
    expect(navigation.view).toEqual({ screen: 'home' });
    expect(back.trail.at(-1)!.view).toEqual({ screen: 'forms', table: 'orders' });
  });
});

describe('the closing handshake of the page', () => {
  it('closes at once with nothing unsaved and nobody connected', async () => {
    const calls: string[] = [];
    await settleClose(async (n) => void calls.push(n));
    expect(calls).toEqual(['close_asking', 'close_window']);
  });

  it('asks when computers are connected; cancelling keeps the window', async () => {
    giveServices({
      sharing: {
        status: async () => ({ on: true, address: null, fingerprint: null, pairing: null }),
        desks: async () => [
          { person: 'Bo', device: 'Till', address: null },
          { person: 'Cy', device: 'Desk', address: null },
        ],
      } as never,
    });
    const calls: string[] = [];
    await settleClose(async (n) => void calls.push(n));
    expect(closing.sharing?.count).toBe(2);
    closing.keepSharing();
    expect(calls).toEqual(['close_asking', 'close_cancelled']);
  });

  it('keeps the question open when a save fails, and the later design is not saved', async () => {
    vi.spyOn(pageHost().areas.designs, 'unsaved').mockReturnValue([
      { kind: 'form', name: 'Entry' },
      { kind: 'macro', name: 'Tidy' },
    ]);
    const save = vi.spyOn(pageHost().areas.designs, 'save').mockResolvedValue('the form could not be saved');
    const going = vi.fn();
    closing.designsThen(going, () => {});
    await closing.saveAndGo();
    expect(closing.problem).toBe('the form could not be saved');
    expect(closing.asking).not.toBeNull();
    expect(save).toHaveBeenCalledTimes(1);
    expect(going).not.toHaveBeenCalled();
    closing.discardAndGo();
    expect(going).toHaveBeenCalled();
  });
});

describe('appearance', () => {
  it.each([
    ['115', 120],
    ['130', 135],
    ['150', 150],
    ['101', null],
    [null, null],
  ])('reads a stored size %s as %s', (text, size) => expect(storedSize(text)).toBe(size));

  it.each([
    [1.25, 120],
    [1.3, 135],
    [1.15, 120],
    [0.5, 85],
    [3, 175],
  ])('maps a desktop scale of %f to %i', (factor, size) => expect(nearestSize(factor)).toBe(size));

  it('starts from the desktop scale, and zooms the page itself when the window cannot', async () => {
    giveServices({ display: { desktopTextScale: async () => 1.25, zoom: async () => Promise.reject('no zoom') } });
    await startAppearance();
    expect([appearance.size, appearance.from, appearance.desktop]).toEqual([120, 'desktop', 120]);
    expect(document.documentElement.style.getPropertyValue('--velk-zoom')).toBe('1.2');
    await chooseSize(100);
    expect(document.documentElement.style.getPropertyValue('--velk-zoom')).toBe('');
    expect(localStorage.getItem('velk.textSize')).toBe('100');
  });

  it('waits at most 600 ms for the desktop and takes a late answer afterwards', async () => {
    vi.useFakeTimers();
    let answer: (n: number) => void = () => {};
    const zoom = vi.fn(async () => undefined);
    giveServices({ display: { desktopTextScale: () => new Promise<number>((r) => (answer = r)), zoom } });
    const started = startAppearance();
    await vi.advanceTimersByTimeAsync(600);
    await started;
    expect(zoom).toHaveBeenLastCalledWith(1);
    answer(1.5);
    await vi.advanceTimersByTimeAsync(0);
    expect(appearance.size).toBe(150);
    expect(zoom).toHaveBeenLastCalledWith(1.5);
  });

  it('steps the size with the keys, staying at the ends and announcing each time', async () => {
    await chooseSize(175);
    const count = appearance.noticeCount;
    expect(sizeKeys(key('='))).toBe(true);
    await vi.waitFor(() => expect(appearance.notice).toBe(175));
    expect(appearance.size).toBe(175);
    expect(appearance.notice).toBe(175);
    expect(appearance.noticeCount).toBe(count + 1);
    expect(sizeKeys(key('0', { shiftKey: true }))).toBe(false);
    expect(sizeKeys(key('-', { altKey: true }))).toBe(false);
  });

  it('hands the window its page setup, prints at 100 % and goes back after the print or 60 s', async () => {
    const calls: unknown[] = [];
    const zoom = vi.fn(async (factor: number) => void calls.push(['zoom', factor]));
    const printSetup = vi.fn(async (setup: unknown) => void calls.push(['setup', setup]));
    giveServices({ display: { desktopTextScale: async () => null, zoom, printSetup } });
    const print = vi.fn(() => void calls.push(['print']));
    vi.stubGlobal('print', print);
    try {
      await chooseSize(135);
      calls.length = 0;
      vi.useFakeTimers();
      await printPage({ paper: 'letter', orientation: 'landscape', margin: 12 });
      expect(calls).toEqual([['setup', { paper: 'letter', orientation: 'landscape', margin: 12 }], ['zoom', 1], ['print']]);
      await vi.advanceTimersByTimeAsync(60000);
      expect(zoom).toHaveBeenLastCalledWith(1.35);
      // A window that cannot take the setup still prints; without a setup none is handed over.
      printSetup.mockRejectedValueOnce('older window');
      await printPage({ paper: 'a4', orientation: 'portrait', margin: 15 });
      window.dispatchEvent(new Event('afterprint'));
      await vi.advanceTimersByTimeAsync(0);
      expect(print).toHaveBeenCalledTimes(2);
      expect(zoom).toHaveBeenLastCalledWith(1.35);
      await printPage();
      expect(printSetup).toHaveBeenCalledTimes(2);
      expect(print).toHaveBeenCalledTimes(3);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('the window title and the shell words', () => {
  const facts = (over: object) => ({
    database: 'Orders',
    view: { screen: 'table', table: 'customers', grid: 'Big' },
    tableName: (i: string) => (i === 'customers' ? 'Customers' : i),
    findName: null,
    reportName: null,
    macroName: null,
    formName: null,
    ...over,
  });

  it.each([
    [{ database: null }, 'Velkora'],
    [{}, 'Velkora | Orders | GRID Big'],
    [{ view: { screen: 'table', table: 'customers' }, findName: 'Late payers' }, 'Velkora | Orders | FIND Late payers'],
    [{ view: { screen: 'table', table: 'customers', form: '  ' } }, 'Velkora | Orders'],
    [{ view: { screen: 'table', table: 'customers' } }, 'Velkora | Orders | TABLE Customers'],
    [{ view: { screen: 'schema', creating: true } }, 'Velkora | Orders | TABLE New table…'],
    [{ view: { screen: 'sharing' } }, 'Velkora | Orders | Sharing'],
  ])('%o gives %s', (over, title) => expect(windowTitle(facts(over))).toBe(title));

  it('names a saved find only while the grid shows it on the table in view', () => {
    const idle = pageHost().areas.grid;
    const place = { table: 'customers', find: {}, findName: 'Late payers', findSaid: null, relatedTo: null, sort: [], id: null, offset: 0, busy: false };
    pageHost().areas.grid = { ...idle, place: () => place };
    try {
      app.report = { display_name: 'Orders' } as OpenedDatabase;
      navigation.openTable('customers');
      expect(windowTitleStore.title).toBe('Velkora | Orders | FIND Late payers');
      navigation.openTable('orders');
      expect(windowTitleStore.title).toBe('Velkora | Orders | TABLE Orders');
    } finally {
      pageHost().areas.grid = idle;
      app.reset();
    }
  });

  it('translates the capital words and keeps the {path} placeholder for the back end', () => {
    chooseLanguage('de');
    expect(windowTitle(facts({}))).toBe('Velkora | Orders | RASTER Big');
    const words = shellWords('de');
    expect(words.importQuestion).toBe('Aus dieser Datei importieren?\n\n{path}');
    expect(Object.keys(words)).toHaveLength(14);
  });
});

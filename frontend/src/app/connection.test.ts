// Leaving another computer's database: work ends first, then the window shows its own database afresh.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SharingAdapter } from '../engine/host';
import { startHost } from '../engine/host';
import { browserHost } from './browser/browserHost';
import { sharingSubstitute } from '../engine/browser/substitutes';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { connection } from './connection.svelte';
import { schema } from './schema.svelte';
import { navigation } from './window/navigation.svelte';
import { structure } from '../screens/import/structure.svelte';
import { idleAreas } from '../engine/host';
import { fakeHost } from '../testing/fakeHost';
import { news } from './news.svelte';
import { tEnglish } from '../i18n';

const office = { database: 'Office', server: 'Front Desk', signed_in_as: 'Carl', address: '10.0.0.2:5000', database_id: null };

function seated(disconnect: SharingAdapter['disconnect']) {
  const order: string[] = [];
  const engine = bookshopSeed();
  const idle = idleAreas();
  const sharing = { ...sharingSubstitute(), disconnect: vi.fn(async () => (order.push('disconnect'), disconnect())) };
  startHost({
    ...browserHost(engine, () => engine.state.displayName, { sharing }),
    areas: {
      grid: { ...idle.grid, runEnded: async () => void order.push('grid') },
      imports: { stop: async () => void order.push('imports') },
    },
  });
  connection.tookSeat(office);
  structure.lastImport = { kind: 'single' } as unknown as typeof structure.lastImport;
  return { order, sharing };
}

afterEach(() => {
  connection.remote = null;
  structure.lastImport = null;
});

describe('disconnecting from a host', () => {
  it('waits for the grid and the imports, then opens the first table of the own database', async () => {
    const { order } = seated(async () => null);
    expect(await connection.disconnect()).toBe(true);
    expect(order).toEqual(['grid', 'imports', 'disconnect']);
    expect(connection.remote).toBeNull();
    expect(structure.lastImport).toBeNull();
    const first = schema.tables.map((t) => t.ident);
    expect(first.length).toBeGreaterThan(0);
    expect(navigation.view.screen).toBe('table');
    expect(first).toContain(navigation.view.table);
  });

  it('stays connected and keeps what it showed when the host refuses', async () => {
    const { order } = seated(async () => Promise.reject(new Error('the window is not connected')));
    navigation.show({ screen: 'sharing' });
    expect(await connection.disconnect()).toBe(false);
    expect(order).toEqual(['grid', 'imports', 'disconnect']);
    expect(connection.remote).toEqual(office);
    expect(connection.problem).toBe('the window is not connected');
    expect(navigation.view.screen).toBe('sharing');
    expect(structure.lastImport).not.toBeNull();
  });
});

describe('a host that goes away', () => {
  const lostRefusal = {
    error: 'invalid',
    data: {
      message: 'The connection to FRONT-DESK was lost — the host may have stopped sharing or closed the database.',
      said: { key: 'net.connectionLost', params: { host: 'FRONT-DESK' } },
    },
  };

  const midChange = {
    error: 'invalid',
    data: { message: 'The connection to FRONT-DESK was lost before the answer came', said: { key: 'net.changeNotKnown', params: { host: 'FRONT-DESK' } } },
  };

  it.each([
    ['the connection-lost refusal', lostRefusal, 'engine.net.connectionLost'],
    ['a change whose answer the lost link took with it', midChange, 'engine.net.changeNotKnown'],
    ['any other refusal', { error: 'invalid', data: { message: 'no', said: { key: 'lock.held', params: { holder: 'Ada' } } } }, null],
  ])('is noticed by the next news check from %s', async (_what, refusal, told) => {
    fakeHost({ catch_up: () => Promise.reject(refusal) });
    connection.tookSeat(office);
    await news.check();
    expect(connection.lost !== null).toBe(told !== null);
    if (told) expect(connection.lost).toBe(tEnglish(told, { host: 'FRONT-DESK' }));
  });

  it('is forgotten once the window takes a seat again', async () => {
    fakeHost({ catch_up: () => Promise.reject(lostRefusal) });
    connection.tookSeat(office);
    await news.check();
    expect(connection.lost).not.toBeNull();
    connection.tookSeat(office);
    expect(connection.lost).toBeNull();
  });
});

describe('whose a lock is', () => {
  it.each([
    // [at a desk, yours, holder, owned]
    [true, true, 'Someone', true],
    [true, false, 'Carl', false],
    [true, undefined, 'Carl', true],
    [true, undefined, 'Someone', false],
    // Another page of this computer's own window holds its own lock, which this page is told of.
    [false, true, 'Carl', false],
    [false, undefined, 'Carl', false],
  ] as const)('at a desk %s, yours %s, held by %s: own %s', (atDesk, yours, holder, owned) => {
    connection.remote = atDesk ? office : null;
    expect(connection.ownsLock(holder, yours)).toBe(owned);
  });
});

// Leaving another computer's database: work ends first, then the window shows its own database afresh.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SharingAdapter } from './host';
import { startHost } from './host';
import { browserHost } from './browserHost';
import { sharingSubstitute } from '../engine/browser/substitutes';
import { bookshopSeed } from '../engine/browser/seeds/bookshop';
import { connection } from './connection.svelte';
import { schema } from './schema.svelte';
import { navigation } from './navigation.svelte';
import { structure } from './structure.svelte';
import { idleAreas } from './host';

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

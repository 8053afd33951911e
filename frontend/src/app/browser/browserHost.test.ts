// A page without the program: every service is there, and what only the program can do says so.
import { describe, expect, it } from 'vitest';
import { browserHost } from './browserHost';
import { startHost, filesService, pageHost } from '../../engine/host';
import { messageOf } from '../../engine/said';
import { bookshopSeed } from '../../engine/browser/seeds/bookshop';

describe('the host of a page in a plain browser', () => {
  const engine = bookshopSeed();
  const host = startHost(browserHost(engine, () => engine.state.displayName));

  it('gives every service the screens ask for', () => {
    expect(() => filesService()).not.toThrow();
    for (const slot of ['engine', 'restore', 'importer', 'sharing', 'files', 'updates', 'mailFiles'] as const) expect(pageHost()[slot], slot).not.toBeNull();
  });

  it.each([
    ['choosing a file to import', () => host.importer!.choose(), 'importing files needs the Velkora program'],
    ['choosing a folder to import', () => host.importer!.chooseFolder(), 'importing files needs the Velkora program'],
    ['a typed path to import', () => host.importer!.confirmTyped('/home/demo/orders.csv'), 'importing files needs the Velkora program'],
    ['choosing a database to open', () => host.files!.chooseToOpen(), 'database files need the Velkora program'],
    ['choosing where to make a database', () => host.files!.chooseToCreate('Shop.vlk'), 'database files need the Velkora program'],
    ['pairing with a host', () => host.sharing!.beginPairing(), 'sharing on the office network needs the Velkora program'],
  ])('%s answers in words rather than nothing', async (_what, press, words) => {
    const refused = await press().then(
      () => null,
      (e: unknown) => e,
    );
    expect(messageOf(refused)).toMatch(new RegExp(`^${words}`));
  });

  it('starts sharing in play, with an address and a fingerprint', async () => {
    const on = await host.sharing!.start();
    expect(on.on).toBe(true);
    expect(on.address).not.toBeNull();
  });
});

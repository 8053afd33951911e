// The sharing screen's list rules: their orders, and the host a reconnection dials.
import { describe, expect, it } from 'vitest';
import type { KnownHost, NearbyHost } from '../../wire/protocol';
import { knownAddress, reconnectionHost, sortDesks, sortKnown, sortNearby } from './sharingLists';

const known = (database: string, server: string, fingerprint: string, address: string | null = null): KnownHost => ({
  database,
  server,
  fingerprint,
  address,
  database_id: null,
  last_connected: null,
});
const nearby = (over: Partial<NearbyHost>): NearbyHost => ({
  instance: 'Front-Desk',
  database: 'Office',
  server: 'Front Desk',
  address: null,
  addresses: [],
  fingerprint: 'f1',
  protocol: 1,
  ...over,
});

describe('the sharing lists', () => {
  it('sort by the first key in the page language, numbers by value, then by the tie key plainly', () => {
    const hosts = [known('office 10', 'b', '2'), known('Office 9', 'a', '1'), known('Öl', 'a', '3'), known('Office 9', 'a', '0')];
    expect(sortKnown(hosts, 'de').map((h) => h.database + h.fingerprint)).toEqual(['Office 90', 'Office 91', 'office 102', 'Öl3']);
    expect(
      sortDesks(
        [
          { person: 'b', device: 'x', address: null },
          { person: 'A', device: 'y', address: null },
        ],
        'en',
      ).map((d) => d.person),
    ).toEqual(['A', 'b']);
    expect(
      sortNearby([nearby({ database: 'B' }), nearby({ database: 'a', instance: 'z' }), nearby({ database: 'a', instance: 'y' })], 'en').map((n) => n.instance),
    ).toEqual(['y', 'z', 'Front-Desk']);
  });

  it('dial a paired host where it is near, then where it answered last', () => {
    const paired = known('Office', 'Front Desk', 'f1', '10.0.0.2:5000');
    expect(reconnectionHost(paired, [nearby({ addresses: ['10.0.0.9:6000'], address: '10.0.0.9:6000' })])).toEqual(
      nearby({ addresses: ['10.0.0.9:6000', '10.0.0.2:5000'], address: '10.0.0.9:6000' }),
    );
    // Not nearby: the address it answered at alone, and its server as the instance.
    expect(reconnectionHost(paired, [nearby({ fingerprint: 'other' })])).toEqual(
      nearby({ instance: 'Front Desk', addresses: ['10.0.0.2:5000'], address: '10.0.0.2:5000' }),
    );
    expect(reconnectionHost(known('Office', 'pc', 'f1'), []).address).toBeNull();
  });

  it.each([
    // heard nearby at, what the list says
    [[], '10.0.0.2:5000'],
    [['10.0.0.2:6111', '[fe80::2]:6111'], '10.0.0.2:6111'],
    [['10.0.0.2:5000'], '10.0.0.2:5000'],
  ])('say a paired host is where discovery hears it (%j), else where it answered last', (heard, shown) => {
    const paired = known('Office', 'Front Desk', 'f1', '10.0.0.2:5000');
    const near = heard.length ? [nearby({ addresses: heard, address: heard[0] }), nearby({ fingerprint: 'other', addresses: ['10.9.9.9:1'] })] : [];
    expect(knownAddress(paired, near)).toBe(shown);
  });
});

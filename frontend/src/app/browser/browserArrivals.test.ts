// The arrivals a page without the program keeps for itself.
import { describe, expect, it } from 'vitest';
import { browserArrivals, mostWaiting } from './browserArrivals';

const id = '5e1c0ffee0ddba11cafe0123456789ab';
const link = (n: number, database = id) => `velk://record/${database}/invoices/${n}`;

describe('the arrivals of a page in a plain browser', () => {
  it('hands over what was delivered once, in the order of the lists, then nothing', async () => {
    const arrivals = browserArrivals();
    expect(arrivals.deliver(` ${link(1)} `)).toBe(true);
    expect(arrivals.deliverFile('/home/a/Shop.vlk')).toBe(true);
    expect(arrivals.deliverNew('/home/a/My Database.vlk', 'My Database')).toBe(true);
    expect(await arrivals.take()).toEqual({
      links: [link(1)],
      files: ['/home/a/Shop.vlk'],
      new_databases: [{ path: '/home/a/My Database.vlk', display_name: 'My Database' }],
    });
    expect(await arrivals.take()).toEqual({ links: [], files: [], new_databases: [] });
  });

  it.each([
    ['a link already waiting', () => link(1)],
    ['a link outside the velk scheme', () => 'https://example.com/record/1'],
    ['a link beyond the most that may wait', () => link(mostWaiting + 1)],
  ])('queues nothing for %s', async (_, next) => {
    const arrivals = browserArrivals();
    for (let n = 1; n <= mostWaiting; n++) arrivals.deliver(link(n));
    expect(arrivals.deliver(next())).toBe(false);
    expect((await arrivals.take()).links).toHaveLength(mostWaiting);
  });

  it('takes a handed-over link only for a database another window holds', async () => {
    expect(await browserArrivals().handOver(link(1))).toBe(false);
    const other = browserArrivals(() => [id.toUpperCase()]);
    expect(await other.handOver(link(2, '0'.repeat(32)))).toBe(false);
    expect(await other.handOver('not a link')).toBe(false);
    expect(await other.handOver(link(2))).toBe(true);
    expect((await other.take()).links).toEqual([link(2)]);
  });
});

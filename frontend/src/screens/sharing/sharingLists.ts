// The rules of the sharing screen's lists without an engine: their orders, and the host a
// reconnection dials.
import type { ConnectedDesk, KnownHost, NearbyHost } from '../../wire/protocol';

function plain(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** First key in the page language's order (numbers by value, no case or accents), then the tie key plainly, then the first key plainly. */
function ordered<T>(items: readonly T[], language: string, first: (t: T) => string, tie: (t: T) => string): T[] {
  const collator = new Intl.Collator(language, { numeric: true, sensitivity: 'base' });
  return [...items].sort((a, b) => collator.compare(first(a), first(b)) || plain(tie(a), tie(b)) || plain(first(a), first(b)));
}

export const sortDesks = (desks: readonly ConnectedDesk[], language: string) =>
  ordered(
    desks,
    language,
    (d) => d.person,
    (d) => d.device,
  );

export const sortKnown = (hosts: readonly KnownHost[], language: string) =>
  ordered(
    hosts,
    language,
    (h) => h.database,
    (h) => h.server + h.fingerprint,
  );

export const sortNearby = (hosts: readonly NearbyHost[], language: string) =>
  ordered(
    hosts,
    language,
    (h) => h.database,
    (h) => h.instance,
  );

/** The host a known pairing is dialled at: the nearby host's addresses when it is near, then the address it answered at last. */
export function reconnectionHost(known: KnownHost, nearby: readonly NearbyHost[]): NearbyHost {
  const near = nearby.find((n) => n.fingerprint === known.fingerprint);
  const addresses = near ? (near.addresses.length > 0 ? [...near.addresses] : near.address ? [near.address] : []) : [];
  if (known.address) addresses.push(known.address);
  return {
    instance: near?.instance ?? known.server,
    database: known.database,
    server: known.server,
    address: addresses[0] ?? null,
    addresses,
    fingerprint: known.fingerprint,
    protocol: near?.protocol ?? 1,
  };
}

/**
 * Where a paired host is said to be: where discovery hears it now, since a host that shares again answers at
 * another port, else where it answered last.
 */
export function knownAddress(known: KnownHost, nearby: readonly NearbyHost[]): string | null {
  return reconnectionHost(known, nearby).address;
}

// The arrivals of a page without the program: a queue in the page, which the links store takes from as
// it takes from the window's queue in the program, with the same rules for links.
import type { Arrivals } from '../../wire/protocol';
import type { ArrivalsAdapter } from '../../engine/host';
import { normalizeDatabaseId, readRecordLink } from '../../wire/recordLink';

export const mostWaiting = 20;

export interface BrowserArrivals extends ArrivalsAdapter {
  /** A link to follow: only a velk link, once while it waits, at most `mostWaiting`; true when queued. */
  deliver(link: string): boolean;
  deliverFile(path: string): boolean;
  deliverNew(path: string, displayName: string): boolean;
}

/** `otherWindows` names the databases the page's other windows hold open; a plain browser has none. */
export function browserArrivals(otherWindows: () => readonly string[] = () => []): BrowserArrivals {
  let waiting: Arrivals = { links: [], files: [], new_databases: [] };
  const addOnce = <T>(list: T[], item: T, same: (a: T) => boolean): boolean => {
    if (list.length >= mostWaiting || list.some(same)) return false;
    list.push(item);
    return true;
  };
  const deliver = (link: string): boolean => {
    const trimmed = link.trim();
    if (!/^velk:/i.test(trimmed)) return false;
    return addOnce(waiting.links, trimmed, (l) => l === trimmed);
  };
  return {
    deliver,
    deliverFile: (path) => addOnce(waiting.files, path, (p) => p === path),
    deliverNew: (path, displayName) =>
      addOnce(waiting.new_databases, { path, display_name: displayName }, (d) => d.path === path && d.display_name === displayName),
    take: async () => {
      const taken = waiting;
      waiting = { links: [], files: [], new_databases: [] };
      return taken;
    },
    handOver: async (link) => {
      const named = readRecordLink(link);
      if (!named) return false;
      const held = otherWindows().map((id) => normalizeDatabaseId(id));
      return held.includes(named.database) && deliver(link);
    },
  };
}

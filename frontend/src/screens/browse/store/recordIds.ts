// Record ids as they come in a reply: only the ones that are ids at all.
import { safeId } from '../../../values/rowValues';

/** The ids in a list of what a reply said were ids, leaving out anything that is not one. */
export function idsOf(list: unknown[]): number[] {
  const out: number[] = [];
  for (const id of list) {
    const n = safeId(id);
    if (n !== null) out.push(n);
  }
  return out;
}

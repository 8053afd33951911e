// The regions the page writes values for, asked of the program once as the page starts.
import { pageHost } from '../../engine/host';
import { takeRegion, type RegionTold } from '../../values/locale';

/** How long the page waits for the program's answer before it starts with the browser's language. */
export const regionWaitMs = 2000;

const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

/** Asks the program for its regions and takes them; without an answer the browser's language serves. */
export async function startRegion(): Promise<void> {
  const ask = pageHost().display?.regionalLocales;
  if (!ask) return takeRegion(null);
  const late = new Promise<null>((resolve) => setTimeout(() => resolve(null), regionWaitMs));
  const told: unknown = await Promise.race([ask().catch(() => null), late]);
  if (typeof told !== 'object' || told === null) return takeRegion(null);
  const kinds = told as Record<string, unknown>;
  takeRegion({ numbers: text(kinds.numbers), money: text(kinds.money), times: text(kinds.times) } satisfies RegionTold);
}

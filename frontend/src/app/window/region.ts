// The region the page writes values for, asked of the program once as the page starts.
import { pageHost } from '../../engine/host';
import { takeRegion } from '../../values/locale';

/** How long the page waits for the program's answer before it starts with the browser's language. */
export const regionWaitMs = 2000;

/** Asks the program for its region and takes it; without an answer the browser's language serves. */
export async function startRegion(): Promise<void> {
  const ask = pageHost().display?.regionalLocale;
  if (!ask) return takeRegion(null);
  const late = new Promise<null>((resolve) => setTimeout(() => resolve(null), regionWaitMs));
  const told = await Promise.race([ask().catch(() => null), late]);
  takeRegion(typeof told === 'string' ? told : null);
}

// The macros area as the frame's stores reach it: the pressing seam, the macro lists the news reloads, the
// open macro the closing store asks about, and the step message the frame places on other screens.
import type { Areas } from '../../engine/host';
import { onLanding } from '../../app/landing.svelte';
import { designRound } from '../../app/designs/designLists.svelte';
import { pressing } from './pressing.svelte';
import { macrosList } from '../../app/designs/macrosList.svelte';
import { macros, macroDesigns } from './macros.svelte';
import StepMessage from './StepMessage.svelte';

// A window that changes database forgets runs, what was shown, the macro lists and the open macro.
onLanding.push(() => {
  pressing.shown = null;
  pressing.forgetRuns();
  macrosList.forget();
  macros.forget();
});

export const pressingArea: Areas['pressing'] = {
  dismissMessage: () => pressing.ok(),
  stopRuns: () => pressing.stopRuns(),
};

export const reloadMacros = (): Promise<void> => macrosList.reloadAll(designRound());

export { macroDesigns, StepMessage };

// The page's one step runner, over the page's own stores, and the pressing store it reports to.
import { StepRunner } from '../macros/runner';
import { gridWorld } from './gridWorld';
import { pressing } from '../macros/pressing.svelte';

export const stepRunner = new StepRunner(gridWorld(), pressing);

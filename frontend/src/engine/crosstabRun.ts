// The crosstab layout of a report and the crosstab run that `run_report` answers with it.
import type { LayoutInput, TotalInput } from '../wire/generated/commands';

export type { CrosstabDown, CrosstabFigures, CrosstabLevels, CrosstabLine, CrosstabRun, Shade, Summary } from '../wire/generated/commands';

/** A total of a report layout: a field, how it is summed up, its own heading and shade. */
export type LayoutTotal = TotalInput;

/** A crosstab layout as the report designer holds it; a saved report's fits it too. */
export type CrosstabLayout = Extract<LayoutInput, { layout: 'crosstab' }>;

// The new-record action of the browse screen: panel rows typed on the current record are settled first,
// then a new record is started.

export interface NewRecordSteps {
  /** Panel rows are on their way to the engine. */
  sending(): boolean;
  /** Waits until the rows on their way have landed or been refused. */
  settling(): Promise<unknown>;
  /** Saves the panel rows typed on the current record; false when any was refused. */
  settle(): Promise<boolean>;
  addDraft(): string;
}

/** The new draft's key, or 'held' when panel rows of the current record were refused and nothing was started. */
export async function newRecord(steps: NewRecordSteps): Promise<string | 'held'> {
  while (steps.sending()) await steps.settling();
  if (!(await steps.settle())) return 'held';
  return steps.addDraft();
}

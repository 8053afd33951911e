// Where the keyboard focus goes after a row's button of an ordered list (the levels of a crosstab
// side, the totals of a cell) has acted: to the control that now stands where the pressed one was,
// or, when that one is gone or can no longer be pressed, to the nearest control that still stands.

export type RowControl = 'field' | 'outer' | 'inner' | 'remove';

export type FocusTarget = { row: number; control: RowControl } | 'add';

/** Whether a row's control can be pressed in a list of `count` rows. */
export function canPress(control: RowControl, row: number, count: number): boolean {
  if (control === 'outer') return row > 0;
  if (control === 'inner') return row < count - 1;
  if (control === 'remove') return count > 1;
  return row < count;
}

/** The control to focus after `control` of row `row` acted, leaving `count` rows; `adding` when the add list shows. */
export function focusAfter(control: RowControl, row: number, count: number, adding: boolean): FocusTarget {
  if (row < count) return canPress(control, row, count) ? { row, control } : { row, control: 'field' };
  if (adding) return 'add';
  return { row: Math.max(0, count - 1), control: 'field' };
}

/** Focuses the target within `holder`, whose rows carry `data-row` and controls `data-control`. */
export function focusIn(holder: ParentNode | null, target: FocusTarget): void {
  const selector = target === 'add' ? '[data-control="add"]' : `[data-row="${target.row}"] [data-control="${target.control}"]`;
  holder?.querySelector<HTMLElement>(selector)?.focus();
}

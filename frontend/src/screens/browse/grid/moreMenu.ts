// The browse screen's "More" menu: which entries it holds, in which order, and on which side of its button it opens.

/** The menu's width in CSS pixels, and the room it keeps from the window's edges. */
export const menuWidth = 288;
export const menuMargin = 8;

export type MoreEntry =
  | 'refresh'
  | 'export'
  | 'designTable'
  | 'keepMessages'
  | 'newGrid'
  | 'changeGrid'
  | 'renameGrid'
  | 'duplicateGrid'
  | 'deleteGrid'
  | 'resetWidths'
  | 'copyTableLink'
  | 'fullScreen'
  | 'functionKeys';

export interface MoreState {
  /** E-mail messages may be kept for the table (the messages store allows it). */
  keepMessages?: boolean;
  /** The person may design grids of the table, and the grid designer is there to open. */
  newGrid: boolean;
  /** A grid of the person's own is showing (and they may design grids). */
  ownGrid?: boolean;
  formShown: boolean;
  /** Some column of the table has a stored width. */
  widthsStored: boolean;
  /** How many function keys run macros of the table. */
  functionKeys: number;
}

/** The entries in the order the menu shows them; an entry whose condition fails is left out. */
export function moreEntries(state: MoreState): MoreEntry[] {
  const entries: MoreEntry[] = ['refresh', 'export', 'designTable'];
  if (state.keepMessages) entries.push('keepMessages');
  if (state.newGrid) entries.push('newGrid');
  if (state.newGrid && state.ownGrid) entries.push('changeGrid', 'renameGrid', 'duplicateGrid', 'deleteGrid');
  if (!state.formShown && state.widthsStored) entries.push('resetWidths');
  entries.push('copyTableLink', 'fullScreen');
  if (state.functionKeys > 0) entries.push('functionKeys');
  return entries;
}

/**
 * The menu opens to the right of its button (left edges together), or to the left (right edges together)
 * when its width would pass the window's right edge less the margin and fits to the left with the margin to spare.
 */
export function menuSide(button: { left: number; right: number }, windowWidth: number, zoom = 1): 'right' | 'left' {
  // The button is measured as drawn, so the menu's width is taken as drawn too.
  const width = menuWidth * (zoom > 0 && Number.isFinite(zoom) ? zoom : 1);
  const passesRight = button.left + width > windowWidth - menuMargin;
  const fitsLeft = button.right - width >= menuMargin;
  return passesRight && fitsLeft ? 'left' : 'right';
}

// The size limits of a crosstab, tested after its keys are known and before a cell is worked out,
// with the host's texts and message keys.
import type { CommandError } from '../../../wire/generated/commands';
import { invalid, said } from '../value/refusals';

export const MOST_COLUMNS = 40;
export const MOST_WORKED_OUT_COLUMNS = 400;
export const MOST_ROWS = 10000;
export const MOST_FIGURES = 1000000;

/** A whole number with a comma between groups of three, as the English texts write it. */
export const groupedNumber = (n: number): string => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');

export interface CrosstabSize {
  keysAcross: number;
  last: number | null;
  columns: number;
  rows: number;
  totals: number;
  downLevels: number;
  acrossLevels: number;
  subtotals: boolean;
  sideBySide: boolean;
  rowTotal: boolean;
  averages: boolean;
}

const digits = (n: number) => String(n);

function sizeRefusal(across: boolean, count: number, severalLevels: boolean, subtotals: boolean): CommandError {
  const most = across ? MOST_COLUMNS : MOST_ROWS;
  let key: string;
  let advice: string;
  if (across && !severalLevels) {
    key = 'design.crosstabTooWideOne';
    advice = 'Choose a field with fewer values, or choose fewer records.';
  } else {
    if (across) key = subtotals ? 'design.crosstabTooWide' : 'design.crosstabTooWideNoSubtotals';
    else key = subtotals ? 'design.crosstabTooLong' : 'design.crosstabTooLongNoSubtotals';
    advice = subtotals ? 'Remove a level, untick Subtotals, or choose fewer records.' : 'Remove a level, or choose fewer records.';
  }
  const first = across
    ? `Across the top, this crosstab would have ${groupedNumber(count)} columns.`
    : `Down the side, this crosstab would have ${groupedNumber(count)} rows.`;
  return invalid(`${first} A crosstab can have at most ${groupedNumber(most)}. ${advice}`, said(key, { count: digits(count), most: digits(most) }));
}

/** The first limit the columns break, or null. */
export function columnsRefusal(s: CrosstabSize): CommandError | null {
  if (s.last !== null && s.acrossLevels === 1 && s.keysAcross > MOST_WORKED_OUT_COLUMNS) {
    const shown = Math.min(s.last, s.keysAcross);
    return invalid(
      `Across the top, this crosstab would work out ${groupedNumber(s.keysAcross)} columns, though it shows only the last ${groupedNumber(shown)}. ` +
        `A crosstab can work out at most ${groupedNumber(MOST_WORKED_OUT_COLUMNS)}. Choose a field with fewer values across, or choose fewer records.`,
      said('design.crosstabTooWideInAll', { count: digits(s.keysAcross), shown: digits(shown), most: digits(MOST_WORKED_OUT_COLUMNS) }),
    );
  }
  if (s.columns > MOST_COLUMNS) return sizeRefusal(true, s.columns, s.acrossLevels > 1, s.subtotals);
  if (s.sideBySide && s.columns * s.totals > MOST_COLUMNS) {
    const count = s.columns * s.totals;
    return invalid(
      `Across the top, this crosstab would have ${groupedNumber(s.columns)} columns of ${groupedNumber(s.totals)} totals side by side, ${groupedNumber(count)} columns in all. ` +
        `A crosstab can have at most ${groupedNumber(MOST_COLUMNS)}. Show the totals one under another, remove a total, show only the last columns, or choose fewer records.`,
      said('design.crosstabTooWideSideBySide', { columns: digits(s.columns), totals: digits(s.totals), count: digits(count), most: digits(MOST_COLUMNS) }),
    );
  }
  return null;
}

/** The first limit the rows break, or null. */
export function rowsRefusal(s: CrosstabSize): CommandError | null {
  if (s.downLevels > 1) {
    if (s.rows > MOST_ROWS) return sizeRefusal(false, s.rows, true, s.subtotals);
    if (!s.sideBySide && s.totals >= 2 && s.rows * s.totals > MOST_ROWS) {
      const lines = s.rows * s.totals;
      const advice = s.subtotals
        ? 'Remove a total or a level, untick Subtotals, or choose fewer records.'
        : 'Remove a total or a level, or choose fewer records.';
      return invalid(
        `Down the side, this crosstab would have ${groupedNumber(s.rows)} rows of ${groupedNumber(s.totals)} totals each, ${groupedNumber(lines)} lines in all. ` +
          `A crosstab can have at most ${groupedNumber(MOST_ROWS)} lines. ${advice}`,
        said(s.subtotals ? 'design.crosstabTooTall' : 'design.crosstabTooTallNoSubtotals', {
          rows: digits(s.rows),
          totals: digits(s.totals),
          lines: digits(lines),
          most: digits(MOST_ROWS),
        }),
      );
    }
  }
  if (s.totals >= 2) {
    const across = s.columns + (s.rowTotal ? 1 : 0) + (s.averages ? 1 : 0);
    const figures = s.totals * (s.rows + 1) * across;
    if (figures > MOST_FIGURES) {
      return invalid(
        `This crosstab would work out ${groupedNumber(figures)} figures: ${groupedNumber(s.rows + 1)} rows, times ${groupedNumber(across)} columns, times ${groupedNumber(s.totals)} totals. ` +
          `The total rows and columns count too. A crosstab can work out at most ${groupedNumber(MOST_FIGURES)}. Remove a total, choose a field with fewer values, or choose fewer records.`,
        said('design.crosstabTooManyFigures', {
          rows: digits(s.rows + 1),
          columns: digits(across),
          totals: digits(s.totals),
          count: digits(figures),
          most: digits(MOST_FIGURES),
        }),
      );
    }
  }
  return null;
}

// What a home card draws of a run: a card shows only its top, so only the records that can reach it are laid out.
import type { RunReport } from '../../wire/generated/commands';

/** The rows of a list that can show in a card, down to a card a third of a sheet wide. */
export const cardRows = 40;

/**
 * How many records can show at the top of a card: a letter or a certificate is a sheet per record, and a
 * sheet is taller than a card down to a card a quarter of a sheet wide, so two; a sheet of labels holds
 * its columns times its rows; a list its first rows. Charts and crosstabs draw from their own figures.
 */
export function cardRecords(ran: RunReport): number {
  const layout = ran.report.layout;
  switch (layout.layout) {
    case 'letter':
    case 'certificate':
      return 2;
    case 'labels':
      return Math.max(1, layout.sheet.columns * layout.sheet.rows);
    default:
      return cardRows;
  }
}

/** The run with its groups cut to the first `most` rows in all; the counts and totals stay whole. */
export function cardRun(ran: RunReport, most = cardRecords(ran)): RunReport {
  let left = most;
  const groups = [];
  for (const group of ran.groups) {
    if (left <= 0) break;
    const rows = group.rows.slice(0, left);
    left -= rows.length;
    groups.push(rows.length === group.rows.length ? group : { ...group, rows, ids: group.ids.slice(0, rows.length) });
  }
  return groups.length === ran.groups.length && groups.every((g, i) => g === ran.groups[i]) ? ran : { ...ran, groups };
}

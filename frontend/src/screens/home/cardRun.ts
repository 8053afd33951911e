// What a home card draws of a run: a card shows only its top, so only the first rows are laid out.
import type { RunReport } from '../../engine/generated/commands';

export const cardRows = 40;

/** The run with its groups cut to the first `most` rows in all; the counts and totals stay whole. */
export function cardRun(ran: RunReport, most = cardRows): RunReport {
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

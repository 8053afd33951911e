// Saved reports and queries as the acting person may reach them, as the host keeps them: a design
// named by its stored name is gated by the rights on its own table, and lists and the pin board
// show only the designs of tables the person may read.
import type { EngineCommand, PinBoard } from '../generated/commands';
import type { EngineCore } from './engineCore';
import { checkChangeRight, checkReadRight } from './roleGate';

type Gate = 'read' | 'change';

/** The stored names a command reaches, with the right each needs on the stored design's table. */
function storedNames(command: EngineCommand): { reports: string[]; queries: string[]; gate: Gate } | null {
  switch (command.command) {
    case 'save_report':
      return { reports: [command.args.report.name, ...(command.args.rename_from ? [command.args.rename_from] : [])], queries: [], gate: 'change' };
    case 'delete_report':
      return { reports: [command.args.name], queries: [], gate: 'change' };
    case 'pin_report':
    case 'unpin_report':
      return { reports: [command.args.name], queries: [], gate: 'read' };
    case 'save_query':
      return { reports: [], queries: [command.args.name, ...(command.args.rename_from ? [command.args.rename_from] : [])], gate: 'change' };
    case 'delete_query':
      return { reports: [], queries: [command.args.name], gate: 'change' };
    case 'query_usage':
    case 'pin_query':
    case 'unpin_query':
      return { reports: [], queries: [command.args.name], gate: 'read' };
    default:
      return null;
  }
}

/** Refuses a command that reaches a stored report or query whose table the person may not read or change. */
export function checkStoredDesignGate(e: EngineCore, command: EngineCommand): void {
  if (!e.asUser) return;
  const named = storedNames(command);
  if (!named) return;
  const tables = [
    ...named.reports.map((n) => e.state.reports.get(n.trim())?.design.table),
    ...named.queries.map((n) => e.state.queries.get(n.trim())?.design.table),
  ];
  for (const table of tables) {
    if (table === undefined) continue;
    if (named.gate === 'read') checkReadRight(e, table);
    else checkChangeRight(e, table);
  }
}

/** Whether the person may read the table a design is over. */
export const designInSight = (e: EngineCore, table: string): boolean => !e.asUser || e.rights(table).read;

/** The pin board as the person sees it: pins of designs over tables they may not read are left out. */
export function pinsInSight(e: EngineCore): PinBoard {
  if (!e.asUser) return { reports: [...e.state.pins.reports], queries: [...e.state.pins.queries] };
  const report = (name: string) => e.state.reports.get(name);
  const query = (name: string) => e.state.queries.get(name);
  return {
    reports: e.state.pins.reports.filter((n) => { const r = report(n); return r !== undefined && e.rights(r.design.table).read; }),
    queries: e.state.pins.queries.filter((n) => { const q = query(n); return q !== undefined && e.rights(q.design.table).read; }),
  };
}

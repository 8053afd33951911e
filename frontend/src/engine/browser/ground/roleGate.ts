// The gate every command passes before its handler, as the host's: the command's rights class,
// printed from the host's command table, against the acting person's role. The owner passes them
// all; a signed-in user holds the role User, which is never an administrator.
import { commandClasses, type EngineCommand } from '../../../wire/generated/commands';
import type { EngineCore } from './engineCore';
import { administerDenied, denied, refuse, said, schemaDenied } from '../value/refusals';

/** The table a table-reading or table-changing command names: its own, or its report's or query's. */
function gatedTable(command: EngineCommand): string {
  const args = command.args as { table?: unknown; report?: { table?: unknown }; query?: { table?: unknown } } | undefined;
  const table = args?.table ?? args?.report?.table ?? args?.query?.table;
  return typeof table === 'string' ? table : '';
}

/** A table named as the host names it in a refusal: by its display name, or as sent when there is none. */
const shownName = (e: EngineCore, table: string): string => e.state.tables.get(table)?.def.display_name ?? table;

/** Refuses a table the acting person may not read, naming it. */
export function checkReadRight(e: EngineCore, table: string): void {
  if (e.rights(table).read) return;
  const name = shownName(e, table);
  refuse(denied(`read '${name}'`, said('denied.read', { table: name })));
}

/** Refuses a table the acting person may neither add to, change nor delete from, naming it. */
export function checkChangeRight(e: EngineCore, table: string): void {
  const rights = e.rights(table);
  if (rights.create || rights.update || rights.delete) return;
  const name = shownName(e, table);
  refuse(denied(`change '${name}'`, said('denied.change', { table: name })));
}

export function checkRoleGate(e: EngineCore, command: EngineCommand): void {
  if (!e.asUser) return;
  switch (commandClasses[command.command]) {
    case 'open':
      return;
    case 'read_table':
      return checkReadRight(e, gatedTable(command));
    case 'change_table':
      return checkChangeRight(e, gatedTable(command));
    case 'schema':
    case 'type_check':
      return refuse(schemaDenied());
    case 'styles':
      return refuse(denied('change the text styles', said('denied.styles')));
    case 'administer':
      return refuse(administerDenied());
  }
}

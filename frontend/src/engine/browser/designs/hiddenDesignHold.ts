// Saved finds, queries, forms, grids and macros that read a field the acting person's role hides, held as
// reports are: the person may not save over, rename or delete a stored one, since the parts they cannot see
// would be gone for everyone. Said as such, never as a field that has left the table. A find or query of
// their own on a hidden field is held so too; a form or macro of their own is refused as naming a field that
// is not there (ownFieldSight.ts). A grid saved over keeps the columns they cannot see where they stood, so
// only its deletion is held, as the host does.
import type { FindInput, Form, QueryInput, Step, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said } from '../value/refusals';
import { sameName } from './designNames';
import { stepUsesField } from './stepUses';

/** Whether a criterion of the find's own table tests one of these fields. */
export const findTestsHidden = (find: FindInput | null | undefined, hidden: Set<string>): boolean =>
  (find?.requests ?? []).some((r) => (r.criteria ?? []).some((c) => !c.via && hidden.has(c.field)));

const queryReadsHidden = (query: QueryInput, hidden: Set<string>): boolean =>
  findTestsHidden(query.find, hidden) ||
  (query.group_by ?? []).some((f) => hidden.has(f)) ||
  (query.summaries ?? []).some((t) => hidden.has(t.field)) ||
  (query.sort ?? []).some((s) => hidden.has(s.field));

const stepsUseHidden = (steps: Step[], def: TableDef, hidden: Set<string>): boolean =>
  steps.some((step) => [...hidden].some((field) => stepUsesField(step, def, field)));

const formUsesHidden = (form: Form, def: TableDef, hidden: Set<string>): boolean =>
  form.items.some((i) => (i.item === 'field' && i.via == null && hidden.has(i.field)) || (i.item === 'button' && stepsUseHidden(i.steps, def, hidden)));

function held(kind: string, key: string, name: string, table: string, verbs = 'change or delete'): never {
  const trimmed = name.trim();
  refuse(
    invalid(
      `'${trimmed}' uses a field of '${table}' that your role does not show, so only someone whose role shows it can ${verbs} this ${kind}`,
      said(key, { name: trimmed, table }),
    ),
  );
}

/** A find the person saves under `name`, and the stored one of that name it replaces, renames or deletes. */
export function checkFindKept(e: EngineCore, table: string, name: string, given: FindInput | null): void {
  if (!e.asUser || !e.state.tables.has(table)) return;
  const hidden = e.hiddenFields(table);
  if (hidden.size === 0) return;
  const t = e.table(table);
  const stored = t.finds.get(name.trim());
  if (findTestsHidden(given, hidden) || (stored && findTestsHidden(stored.find, hidden))) {
    held('find', 'design.findFieldHiddenKept', name, t.def.display_name);
  }
}

/** A query the person saves, and the stored one of `name` it replaces, renames or deletes. */
export function checkQueryKept(e: EngineCore, name: string, given: QueryInput | null): void {
  if (!e.asUser) return;
  for (const query of [given, e.state.queries.get(name.trim())?.design]) {
    if (!query || !e.state.tables.has(query.table)) continue;
    if (queryReadsHidden(query, e.hiddenFields(query.table))) {
      held('query', 'design.queryFieldHiddenKept', name, e.table(query.table).def.display_name);
    }
  }
}

/** The stored form of `name` the person saves over, renames or deletes. */
export function checkFormKept(e: EngineCore, table: string, name: string): void {
  if (!e.asUser || !e.state.tables.has(table)) return;
  const hidden = e.hiddenFields(table);
  const t = e.table(table);
  const stored = t.forms.get(name.trim())?.design;
  if (hidden.size > 0 && stored && formUsesHidden(stored, t.def, hidden)) held('form', 'design.formFieldHiddenKept', name, t.def.display_name);
}

/** The stored grid of `name` the person deletes. */
export function checkGridKept(e: EngineCore, table: string, name: string): void {
  if (!e.asUser || !e.state.tables.has(table)) return;
  const hidden = e.hiddenFields(table);
  const t = e.table(table);
  const stored = [...t.grids.values()].find((g) => sameName(g.design.name, name))?.design;
  if (hidden.size > 0 && stored?.columns.some((c) => hidden.has(c.field))) {
    held('grid', 'design.gridFieldHiddenKept', name, t.def.display_name, 'delete');
  }
}

/** The stored macro of `name` the person saves over, renames or deletes. */
export function checkMacroKept(e: EngineCore, table: string, name: string): void {
  if (!e.asUser || !e.state.tables.has(table)) return;
  const hidden = e.hiddenFields(table);
  const t = e.table(table);
  const stored = t.macros.get(name.trim())?.design;
  if (hidden.size > 0 && stored && stepsUseHidden(stored.steps, t.def, hidden)) {
    held('macro', 'design.macroFieldHiddenKept', name, t.def.display_name);
  }
}

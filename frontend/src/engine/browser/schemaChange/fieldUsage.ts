// Everything that reads one field, found as the host finds it: highlights, roles, joins, summaries
// across joins, rules of fields together, formulas and rules, choice lists, and the designs.
import type { FieldDef, FieldUsage, ListFrom } from '../../../wire/generated/commands';
import { formulaRefersTo } from '../../../formula/index';
import type { EngineCore } from '../ground/engineCore';
import { compiledFor } from '../schema/formulaFailure';
import { asciiOrder } from '../designs/designNames';
import type { TableState } from '../ground/state';
import { placesWhere, stepUsesField, testOf } from '../designs/stepUses';
import { findNamesField, formItemsReadField, formUsesField, queryUsesField, reportReadsField } from '../designs/designFieldUses';

/** Names in ASCII-case order, ties kept as they came, as the host sorts design names. */
const byNameNoCase = (names: string[]): string[] => names.sort(asciiOrder);

const byIdent = (a: TableState, b: TableState) => (a.def.ident < b.def.ident ? -1 : a.def.ident > b.def.ident ? 1 : 0);

/** The tables in the order of their idents, as the file lists them. */
export const tablesInFileOrder = (e: EngineCore): TableState[] => [...e.state.tables.values()].sort(byIdent);

/** A field's list source: its first choice rule that draws from a table. */
export function listSourceOf(field: FieldDef): ListFrom | null {
  for (const rule of field.rules) if (rule.rule === 'one_of' && rule.from !== null) return rule.from;
  return null;
}

/** The summary fields of every table, the field itself aside, whose formula reads the field. */
export function summariesReading(e: EngineCore, table: string, field: string): { table: TableState; field: FieldDef }[] {
  const found: { table: TableState; field: FieldDef }[] = [];
  for (const other of tablesInFileOrder(e)) {
    const scope = e.scopeOf(other);
    for (const f of other.def.fields) {
      if (!f.summarises || f.formula === null || (other.def.ident === table && f.ident === field)) continue;
      if (formulaRefersTo(f.formula, scope, table, field)) found.push({ table: other, field: f });
    }
  }
  return found;
}

/** The relationships joining on the field, each once, by name regardless of case. */
export function joinsOnField(e: EngineCore, table: string, field: string): string[] {
  const names = [...e.state.relationships.values()]
    .filter((r) => (r.from.table === table && r.from.fields.includes(field)) || (r.to.table === table && r.to.fields.includes(field)))
    .map((r) => r.name);
  return [...new Set(names)].sort(asciiOrder);
}

export function fieldUsageOf(e: EngineCore, t: TableState, f: FieldDef): FieldUsage {
  const table = t.def.ident;
  const scope = e.scopeOf(t);
  const refers = (formula: string) => formulaRefersTo(formula, scope, table, f.ident);
  // Formulas and rules read as they are kept, without other worked-out fields; one that does not compile counts.
  const reads = (formula: string) => {
    const c = compiledFor(formula, scope);
    return !c.ok || c.formula.uses.includes(f.ident);
  };
  const others = t.def.fields.filter((o) => o.ident !== f.ident);
  const suffix = ` ${table}`;
  const roles = [...e.state.grants]
    .filter(([key]) => key.endsWith(suffix))
    .filter(([, g]) => (g.filter !== null && refers(g.filter)) || f.ident in g.field_access)
    .map(([key]) => key.slice(0, -suffix.length))
    .sort(asciiOrder);
  const nameOf = (ident: string) => t.def.fields.find((x) => x.ident === ident)?.display_name ?? ident;
  const lists = tablesInFileOrder(e).flatMap((other) =>
    other.def.fields.flatMap((list) => {
      const from = listSourceOf(list);
      return from && from.table === table && (from.field === f.ident || from.when?.field === f.ident)
        ? [`${list.display_name} (${other.def.display_name})`]
        : [];
    }),
  );
  const finds = byNameNoCase([...t.finds.entries()].filter(([, s]) => findNamesField(s.find, f.ident)).map(([n]) => n));
  const forms = byNameNoCase(
    tablesInFileOrder(e).flatMap((other) =>
      [...other.forms.values()].filter((s) => formUsesField(e, s.design.items, other.def.ident, t.def, f.ident)).map((s) => s.design.name),
    ),
  );
  const reports = byNameNoCase(
    [...e.state.reports.values()]
      .filter(
        ({ design: r }) =>
          (r.layout.layout === 'certificate' && formItemsReadField(e, r.layout.form.items, r.table, table, f.ident)) ||
          reportReadsField(e, r, table, f.ident, finds),
      )
      .map((r) => r.design.name),
  );
  const worksheets = byNameNoCase(
    [...e.state.queries.entries()].filter(([, q]) => q.design.table === table && queryUsesField(q.design, f.ident)).map(([n]) => n),
  );
  const grids = [...t.grids.values()].filter((g) => g.design.columns.some((c) => c.field === f.ident)).map((g) => g.design.name);
  return {
    relationships: joinsOnField(e, table, f.ident),
    calculations: t.def.fields.filter((o) => o.formula !== null && reads(o.formula)).map((o) => o.display_name),
    checks: [...others.filter((o) => o.rules.some((r) => r.rule === 'must_be_true' && reads(r.formula))).map((o) => o.display_name), ...lists],
    unique_together: t.def.unique_together.filter((g) => g.includes(f.ident)).map((g) => g.map(nameOf)),
    saved_finds: finds,
    forms,
    reports,
    worksheets,
    highlights: others.filter((o) => o.formatting.some((h) => refers(h.when))).map((o) => o.display_name),
    roles,
    summaries: summariesReading(e, table, f.ident).map((s) => ({ table: s.table.def.display_name, field: s.field.display_name })),
    macros: byNameNoCase([...t.macros.values()].filter((m) => m.design.steps.some((s) => stepUsesField(s, t.def, f.ident))).map((m) => m.design.name)),
    tests: placesWhere(t, (s) => {
      const test = testOf(s);
      return test !== null && stepUsesField(test, t.def, f.ident);
    }),
    ...(grids.length > 0 ? { grids } : {}),
  };
}

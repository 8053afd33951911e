// Dropping a field as the host drops it, unless it is the table's only field or a test reads it:
// the relationships that join on it go, and with them the summaries that count across them, on its
// table and on others, and the worked-out fields of its table that read anything that goes; the
// kept designs that name it are deleted or trimmed, and grids lose the columns of every field that went.
import type { FieldDef } from '../../../wire/generated/commands';
import { formulaRefersTo, summarisedRelationships } from '../../../formula/index';
import { asciiLower } from '../designs/designNames';
import { dropFieldFromDesigns } from './designsAfterDrop';
import type { EngineCore } from '../ground/engineCore';
import { invalid, refuse, said, withList } from '../value/refusals';
import { placesWhere, placeWords, stepUsesField, testOf } from '../designs/stepUses';
import { joinedTexts } from './workedOutUses';
import type { TableState } from '../ground/state';

/** The names of the relationships joining on the field, from either side. */
function relationshipsOnField(e: EngineCore, table: string, field: string): string[] {
  const on = (side: { table: string; fields: string[] }) => side.table === table && side.fields.includes(field);
  return [...e.state.relationships.values()].filter((r) => on(r.from) || on(r.to)).map((r) => r.name);
}

function summarisesOverAny(f: FieldDef, relationships: readonly string[]): boolean {
  if (!f.summarises || f.formula === null) return false;
  const over = summarisedRelationships(f.formula).map(asciiLower);
  return relationships.some((r) => over.includes(asciiLower(r)));
}

/** What goes with the field, worked out while the relationships still stand, so formulas read as they did. */
function planDrop(e: EngineCore, t: TableState, field: FieldDef) {
  const relationships = relationshipsOnField(e, t.def.ident, field.ident);
  const scope = e.scopeOf(t);
  const gone = [field];
  // Down the chain: a field reading one that goes goes too, so no formula names a field that is not there.
  for (let grew = true; grew;) {
    grew = false;
    for (const f of t.def.fields) {
      if (gone.includes(f) || !(f.calculated || f.summarises) || f.formula === null) continue;
      const formula = f.formula;
      if (summarisesOverAny(f, relationships) || gone.some((g) => formulaRefersTo(formula, scope, t.def.ident, g.ident))) {
        gone.push(f);
        grew = true;
      }
    }
  }
  const elsewhere = [...e.state.tables.values()]
    .filter((o) => o !== t)
    .map((o) => {
      const reach = e.scopeOf(o);
      const fields = o.def.fields.filter(
        (f) => f.summarises && f.formula !== null && (summarisesOverAny(f, relationships) || formulaRefersTo(f.formula, reach, t.def.ident, field.ident)),
      );
      return { table: o, fields };
    })
    .filter((x) => x.fields.length > 0);
  return { relationships, own: gone, gone: [{ table: t, fields: gone }, ...elsewhere] };
}

/** Refused as the host refuses it: the table's only field, or one a test of its buttons or macros reads. */
function checkDroppable(t: TableState, field: FieldDef): void {
  const params = { field: field.display_name, table: t.def.display_name };
  if (t.def.fields.length === 1)
    refuse(invalid(`'${params.field}' is the only field in '${params.table}'; delete the table instead`, said('drop.onlyField', params)));
  // A test left reading a column that is gone would fail every time its button is pressed.
  const tests = placesWhere(t, (s) => {
    const test = testOf(s);
    return test !== null && stepUsesField(test, t.def, field.ident);
  }).map(placeWords);
  if (tests.length === 0) return;
  const test = tests.length === 1 ? 'test' : 'tests';
  refuse(
    invalid(
      `'${params.field}' is read by the ${test} in ${joinedTexts(tests)} on '${params.table}' \u2014 change the ${test} first`,
      withList(said('drop.readByTest', params), 'uses', tests),
    ),
  );
}

export function dropFieldWithDependants(e: EngineCore, t: TableState, field: FieldDef): void {
  checkDroppable(t, field);
  const plan = planDrop(e, t, field);
  if (plan.own.length === t.def.fields.length) {
    const params = { field: field.display_name, table: t.def.display_name };
    refuse(
      invalid(
        `'${params.field}' is the only field in '${params.table}' that is not worked out from it; delete the table instead`,
        said('drop.onlyTyped', params),
      ),
    );
  }
  for (const name of plan.relationships) e.state.relationships.delete(name);
  dropFieldFromDesigns(e, t, field);
  for (const { table, fields } of plan.gone) {
    const idents = new Set(fields.map((f) => f.ident));
    table.def.fields = table.def.fields.filter((f) => !idents.has(f.ident));
    table.def.unique_together = table.def.unique_together.filter((g) => !g.some((f) => idents.has(f)));
    for (const row of table.rows) {
      if (!Object.keys(row.values).some((k) => idents.has(k))) continue;
      row.values = Object.fromEntries(Object.entries(row.values).filter(([k]) => !idents.has(k)));
    }
    for (const g of table.grids.values()) g.design.columns = g.design.columns.filter((c) => !idents.has(c.field));
  }
}

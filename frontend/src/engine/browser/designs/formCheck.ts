// The checks and shaping of a form before it is kept, as the host makes them: a name, a width
// in range, every field box on a field of the table (a box read through a relationship aside),
// buttons with a label and steps that fit the table, and every item's place brought inside the
// form; then styles worn there, panels listed by fields of their related table, and boxes read
// through a relationship that joins the table.
import type { Form, Item, Rect, TableDef } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import { related } from '../schema/relationshipListing';
import type { TableState } from '../ground/state';
import { checkStepsOnTable } from './stepChecks';
import { fieldLabel } from './styleWearers';

const NARROWEST_FORM = 24;
const WIDEST_FORM = 400;
const SMALLEST_ITEM = 2;
const TALLEST_ITEM = 400;
const LOWEST_ITEM = 4000;
const WIDEST_LABEL = 400;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

function shaped(at: Rect, width: number): Rect {
  const w = clamp(at.w, SMALLEST_ITEM, width);
  return { x: Math.min(at.x, width - w), y: Math.min(at.y, LOWEST_ITEM), w, h: clamp(at.h, SMALLEST_ITEM, TALLEST_ITEM) };
}

function checkedItem(item: Item, table: TableDef, width: number): Item {
  if (item.item === 'field') {
    const via = item.via !== null && item.via.trim() === '' ? null : item.via;
    let field: Item = { ...item, via };
    if (via === null) {
      const { several: _several, ...plain } = field as Extract<Item, { item: 'field' }>;
      field = plain;
      if (item.field.startsWith('_var_') || !table.fields.some((f) => f.ident === item.field)) refuse(noSuchField(item.field, table.display_name));
    }
    const labelWidth = typeof item.label_width === 'object' ? { cells: clamp(Number(item.label_width.cells), 1, WIDEST_LABEL) } : item.label_width;
    return { ...field, label_width: labelWidth, at: shaped(item.at, width) } as Item;
  }
  if (item.item === 'button') {
    if (item.label.trim() === '') refuse(invalid('a button needs something written on it', said('design.buttonNeedsLabel')));
    checkStepsOnTable(item.label, item.steps, table);
  }
  return { ...item, at: shaped(item.at, width) };
}

/** The form as the host keeps it, or the host's first refusal; `table` holds the table's variables as fields. */
export function checkFormDefinition(form: Form, table: TableDef): Form {
  if (form.name.trim() === '') refuse(invalid('a form needs a name', said('design.formNeedsName')));
  const width = clamp(form.width, NARROWEST_FORM, WIDEST_FORM);
  return { ...form, width, items: form.items.map((item) => checkedItem(item, table, width)) };
}

/** Every style an item wears is one this database has. */
export function checkWornStyles(e: EngineCore, form: Form, table: string, certificate: boolean): void {
  const missing = (worn: string | null | undefined) => worn != null && !e.state.styles.has(worn);
  for (const item of form.items) {
    if (item.item === 'text' && missing(item.style_name)) {
      refuse(
        invalid(
          `text on '${form.name}' wears the style '${item.style_name}', which this database does not have \u2014 choose another style for it`,
          said('style.noSuchOnText', { form: form.name, name: item.style_name! }),
        ),
      );
    }
    if (item.item !== 'field' || !missing(item.style_name)) continue;
    const field = fieldLabel(e, item, table);
    refuse(
      invalid(
        `'${field}' on '${form.name}' wears the style '${item.style_name}', which this database does not have \u2014 choose another style for it`,
        said(certificate ? 'style.noSuchOnCertificateField' : 'style.noSuchOnField', { field, form: form.name, name: item.style_name! }),
      ),
    );
  }
}

/** The relationship of that name and the table on its other side, when it joins this table. */
function reachOf(e: EngineCore, name: string, table: string) {
  const r = e.state.relationships.get(name);
  if (!r || !e.state.tables.has(r.from.table) || !e.state.tables.has(r.to.table)) return { relationship: undefined, other: undefined };
  const other = r.from.table === table ? r.to.table : r.to.table === table ? r.from.table : undefined;
  return { relationship: r, other };
}

/**
 * Panels listed by a field their related table has, and boxes read through a relationship that joins
 * this table to a field there; what the stored form already had passes. Each such box is marked as
 * showing one value or several.
 */
export function checkReaches(e: EngineCore, form: Form, t: TableState, stored: Form | undefined): Form {
  const table = t.def.ident;
  for (const item of form.items) {
    if (item.item !== 'related' || !item.sort) continue;
    const sort = item.sort;
    if (stored?.items.some((s) => s.item === 'related' && s.relationship === item.relationship && s.sort?.field === sort.field)) continue;
    const { other } = reachOf(e, item.relationship, table);
    if (other === undefined) continue;
    const far = e.state.tables.get(other)!.def;
    if (far.fields.some((f) => f.ident === sort.field)) continue;
    refuse(
      invalid(
        `the panel of '${item.relationship}' on '${form.name}' is listed by '${sort.field}', and '${far.display_name}' has no field by that name \u2014 choose another field to list it by`,
        said('design.panelSortField', { field: sort.field, form: form.name, panel: item.relationship, table: far.display_name }),
      ),
    );
  }
  for (const item of form.items) {
    if (item.item !== 'field' || item.via == null) continue;
    const via = item.via;
    if (stored?.items.some((s) => s.item === 'field' && s.via === via && s.field === item.field)) continue;
    const { relationship, other } = reachOf(e, via, table);
    if (!relationship) {
      refuse(
        invalid(
          `'${form.name}' shows '${item.field}' through '${via}', and there is no relationship by that name`,
          said('design.reachNoJoin', { field: item.field, form: form.name, name: via }),
        ),
      );
    }
    if (other === undefined) {
      refuse(
        invalid(
          `'${form.name}' shows '${item.field}' through '${via}', and '${via}' does not join anything to '${t.def.display_name}'`,
          said('design.reachElsewhere', { field: item.field, form: form.name, name: via, table: t.def.display_name }),
        ),
      );
    }
    const far = e.state.tables.get(other)!.def;
    if (!far.fields.some((f) => f.ident === item.field)) refuse(noSuchField(item.field, far.display_name));
  }
  const items = form.items.map((item): Item => {
    if (item.item !== 'field' || item.via == null) return item;
    const { relationship, other } = reachOf(e, item.via, table);
    if (!relationship || other === undefined) return item;
    const listed = related(e, relationship);
    return { ...item, several: (relationship.from.table === table ? listed.to_many : listed.from_many) === 'several' };
  });
  return { ...form, items };
}

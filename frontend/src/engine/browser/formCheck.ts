// The checks and shaping of a form before it is kept, as the host makes them: a name, a width
// in range, every field box on a field of the table (a box read through a relationship aside),
// buttons with a label and at most eight steps, and every item's place brought inside the form.
import type { Form, Item, Rect, TableDef } from '../generated/commands';
import { invalid, noSuchField, refuse, said } from './refusals';

const NARROWEST_FORM = 24;
const WIDEST_FORM = 400;
const SMALLEST_ITEM = 2;
const TALLEST_ITEM = 400;
const LOWEST_ITEM = 4000;
const WIDEST_LABEL = 400;
const MOST_STEPS = 8;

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
    if (item.steps.length > MOST_STEPS) {
      refuse(
        invalid(
          `a button can do 8 things, and '${item.label}' does ${item.steps.length}. A button that needs more than that is a program, and this is deliberately not a place to write one.`,
          null,
        ),
      );
    }
  }
  return { ...item, at: shaped(item.at, width) };
}

/** The form as the host keeps it, or the host's first refusal. */
export function checkFormDefinition(form: Form, table: TableDef): Form {
  if (form.name.trim() === '') refuse(invalid('a form needs a name', said('design.formNeedsName')));
  const width = clamp(form.width, NARROWEST_FORM, WIDEST_FORM);
  return { ...form, width, items: form.items.map((item) => checkedItem(item, table, width)) };
}

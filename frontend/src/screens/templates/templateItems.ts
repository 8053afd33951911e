// A template's form rows and find rows turned into the engine's form items and find criteria.
import type { Criterion, Item, TableDef, Value } from '../../wire/generated/commands';
import { isBareTest, isTestName, isTextTest } from '../../engine/findComparisons';
import type { TemplateField, TemplateForm } from './template';
import { sameTemplateName, type NamedTable } from './nameMap';
import { refuse } from './templateRefusal';

export const summaryCall = /\b(COUNTOF|SUMOF|AVERAGEOF|LEASTOF|GREATESTOF)\s*\(/i;

/** A numbering placeholder left by desks that could not send counters: not a default of its own. */
export function startsOf(field: TemplateField): TemplateField['starts'] | null {
  const starts = field.starts ?? null;
  if (starts && starts.default === 'expression') {
    const text = (starts.sql ?? '').trim();
    if ((text.startsWith('numbered from ') || text.startsWith('the next number: ')) && text.endsWith('(set in Velkora 1.7.4)')) return null;
  }
  return starts;
}

/** The items of a form laid out from rows of field names: a heading, then the rows, then a related panel
 * whose columns are fields of the table at the join's far end. */
export function formItemsFromRows(def: TableDef, form: TemplateForm, far: (join: string) => NamedTable | null = () => null): Item[] {
  const items: Item[] = [{ item: 'text', text: form.heading ?? def.display_name, at: { x: 3, y: 2, w: 90, h: 4 }, style: 'heading', style_name: null }];
  let y = 8;
  for (const row of form.rows) {
    const n = row.length;
    if (n === 0) continue;
    const w = Math.floor((90 - 2 * (n - 1)) / n);
    let x = 3;
    let memo = false;
    for (const cell of row) {
      const [name, label] = typeof cell === 'string' ? [cell, null] : cell;
      const field = def.fields.find((f) => sameTemplateName(f.display_name, name));
      if (!field) throw refuse('noField', { field: name, table: def.display_name });
      const isMemo = field.field_type.kind === 'memo';
      memo ||= isMemo;
      items.push({
        item: 'field',
        field: field.ident,
        at: { x, y, w, h: isMemo ? 14 : 7 },
        label,
        label_at: 'above',
        style_name: null,
        via: null,
        read_only: false,
        label_width: 'fit',
      });
      x += w + 2;
    }
    y += memo ? 16 : 9;
  }
  if (form.related) {
    const farDef = far(form.related.join);
    const columns = farDef
      ? form.related.columns.map((name) => {
          const field = farDef.fields.find((f) => sameTemplateName(f.display_name, name));
          if (!field) throw refuse('noField', { field: name, table: farDef.display_name });
          return field.ident;
        })
      : [];
    items.push({ item: 'related', relationship: form.related.join, columns, at: { x: 3, y: y + 1, w: 90, h: 18 }, sort: null, read_only: false });
  }
  return items;
}

/** A criterion of one request made from [field, test, value]. */
export function criterionFromWhere(def: TableDef, where: unknown[]): Criterion {
  const [name, test, value] = where as [string, string, unknown];
  const field = def.fields.find((f) => sameTemplateName(f.display_name, name));
  if (!field) throw refuse('noField', { field: name, table: def.display_name });
  if (!isTestName(test) || test === 'between') throw refuse('noTest', { field: name, test: String(test) });
  if (isBareTest(test)) return { field: field.ident, test };
  // A text test takes plain text, as the engine reads it.
  if (isTextTest(test)) return { field: field.ident, test, value: String(value) };
  const kind = field.field_type.kind;
  const typed: Value =
    typeof value === 'boolean'
      ? { type: 'boolean', value }
      : typeof value === 'number'
        ? kind === 'integer'
          ? { type: 'integer', value }
          : kind === 'decimal'
            ? { type: 'decimal', value: String(value) }
            : { type: 'number', value }
        : kind === 'date'
          ? { type: 'date', value: String(value) }
          : { type: 'text', value: String(value) };
  return { field: field.ident, test, value: typed };
}

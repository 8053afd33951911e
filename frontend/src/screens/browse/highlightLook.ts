// The look a highlight gives a field's value: the first of the field's highlights whose condition holds on
// the record, drawn in the colour, weight and slant of its named style.
import type { FieldDef, TableDef, Value } from '../../engine/protocol';
import { compileFormula, isFormulaProblem, type CompiledFormula } from '../../formula';

export interface Look {
  color: string;
  fontWeight: '600' | '400';
  fontStyle: 'italic' | 'normal';
}

/** A named style as the styles store holds it. */
export interface StyleLook {
  color: string;
  bold: boolean;
  italic: boolean;
}

interface Highlight {
  when: string;
  style: string;
}

function highlightsOf(field: FieldDef): Highlight[] {
  const list = Array.isArray(field.formatting) ? (field.formatting as unknown[]) : [];
  return list.filter(
    (h): h is Highlight => !!h && typeof (h as Highlight).when === 'string' && typeof (h as Highlight).style === 'string',
  );
}

/** A highlight's condition, compiled once; a condition that does not compile never holds. */
function condition(text: string, def: TableDef): CompiledFormula | null {
  try {
    return compileFormula(text, def, { readsWorkedOut: true });
  } catch (problem) {
    if (isFormulaProblem(problem)) return null;
    throw problem;
  }
}

export type RowLooks = (values: Readonly<Record<string, Value | undefined>>) => Record<string, Look>;

/**
 * Compiles the highlights of a table's fields once, giving the routine that works out one record's looks by
 * field ident; null when no field has highlights, so that rows need no work at all.
 */
export function highlighter(def: TableDef, styleByName: (name: string) => StyleLook | null): RowLooks | null {
  const rules = def.fields
    .map((field) => ({ ident: field.ident, list: highlightsOf(field).map((h) => ({ style: h.style, when: condition(h.when, def) })) }))
    .filter((f) => f.list.length > 0);
  if (rules.length === 0) return null;
  return (values) => {
    const looks: Record<string, Look> = {};
    for (const { ident, list } of rules) {
      const look = firstLook(list, values, styleByName);
      if (look) looks[ident] = look;
    }
    return looks;
  };
}

function firstLook(
  list: { style: string; when: CompiledFormula | null }[],
  values: Readonly<Record<string, Value | undefined>>,
  styleByName: (name: string) => StyleLook | null,
): Look | null {
  for (const { style, when } of list) {
    if (!when || !holds(when, values)) continue;
    const named = styleByName(style);
    return named ? { color: named.color, fontWeight: named.bold ? '600' : '400', fontStyle: named.italic ? 'italic' : 'normal' } : null;
  }
  return null;
}

function holds(when: CompiledFormula, values: Readonly<Record<string, Value | undefined>>): boolean {
  try {
    const v = when.run(values);
    return v.type === 'boolean' && v.value === true;
  } catch {
    // A condition that fails on this record (a division by zero, say) does not hold.
    return false;
  }
}

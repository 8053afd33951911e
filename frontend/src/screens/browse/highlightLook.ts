// The look a field takes from its first highlight whose condition holds on the record as shown.
import type { FieldDef, TableDef, Value } from '../../engine/protocol';
import { checkFormula, type CompiledFormula, type FormulaRecord } from '../../formula';
import type { Highlight } from '../schema/highlights';

/** A text style as the styles store gives it. */
export interface TextStyle {
  color: string;
  bold: boolean;
  italic: boolean;
}

export interface Look {
  color: string;
  fontWeight: '600' | '400';
  fontStyle: 'italic' | 'normal';
}

/** One highlight ready to test: its condition compiled once (null when it does not compile) and its style's name. */
export interface ReadyHighlight {
  test: CompiledFormula | null;
  style: string;
}

function highlightsOf(field: FieldDef): Highlight[] {
  const list = field.formatting;
  if (!Array.isArray(list)) return [];
  return list.filter((h): h is Highlight => typeof h === 'object' && h !== null && typeof h.when === 'string' && typeof h.style === 'string');
}

/**
 * Compiles every field's highlights once per table definition. A condition may read worked-out fields,
 * as the engine's own highlight conditions may; one that no longer compiles never applies.
 */
export function compileHighlights(def: TableDef): Map<string, ReadyHighlight[]> {
  const ready = new Map<string, ReadyHighlight[]>();
  for (const field of def.fields) {
    const list = highlightsOf(field);
    if (list.length === 0) continue;
    ready.set(
      field.ident,
      list.map((h) => {
        const checked = h.when.trim() === '' ? null : checkFormula(h.when, def, { readsWorkedOut: true });
        return { test: checked?.ok ? checked.formula : null, style: h.style };
      }),
    );
  }
  return ready;
}

function holds(test: CompiledFormula, values: FormulaRecord): boolean {
  try {
    const v: Value = test.run(values);
    return v.type === 'boolean' && v.value === true;
  } catch {
    // A value the evaluator cannot read makes the condition not hold, never breaks the form.
    return false;
  }
}

/**
 * The look of the field's first highlight that holds on the values, or null; also null when that
 * highlight's style is not known (deleted, or the styles not read yet).
 */
export function highlightLook(
  field: FieldDef,
  def: TableDef,
  values: FormulaRecord,
  byName: (name: string) => TextStyle | null,
  ready: Map<string, ReadyHighlight[]> = compileHighlights(def),
): Look | null {
  for (const h of ready.get(field.ident) ?? []) {
    if (!h.test || !holds(h.test, values)) continue;
    const style = byName(h.style);
    if (!style) return null;
    return { color: style.color, fontWeight: style.bold ? '600' : '400', fontStyle: style.italic ? 'italic' : 'normal' };
  }
  return null;
}

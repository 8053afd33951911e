// The look a field takes from its first highlight whose condition holds on the record as shown.
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import { checkFormula, type CompiledFormula, type FormulaRecord } from '../../formula';
import type { Highlight } from './highlights';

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
 * The compiled highlight tests of the page, by table and test text: each is compiled once and only run
 * afterwards, and one that does not compile is not tried again until the cache is emptied (after a field's
 * highlights are saved).
 */
export class HighlightTests {
  #compiled = new Map<string, CompiledFormula | null>();

  /** The compiled test, or null when it does not compile. A condition may read worked-out fields. */
  test(def: TableDef, when: string): CompiledFormula | null {
    const key = `${def.ident}\u0000${when}`;
    if (this.#compiled.has(key)) return this.#compiled.get(key) ?? null;
    const checked = when.trim() === '' ? null : checkFormula(when, def, { readsWorkedOut: true });
    const test = checked?.ok ? checked.formula : null;
    this.#compiled.set(key, test);
    return test;
  }

  get size(): number {
    return this.#compiled.size;
  }

  clear(): void {
    this.#compiled.clear();
  }
}

export const highlightTests = new HighlightTests();

/** Empties the page's compiled tests, so highlights saved again are compiled afresh. */
export function clearHighlights(): void {
  highlightTests.clear();
}

/** Every field's highlights with their tests, each fetched from the page's compiled tests. */
export function compileHighlights(def: TableDef, tests: HighlightTests = highlightTests): Map<string, ReadyHighlight[]> {
  const ready = new Map<string, ReadyHighlight[]>();
  for (const field of def.fields) {
    const list = highlightsOf(field);
    if (list.length === 0) continue;
    ready.set(
      field.ident,
      list.map((h) => ({ test: tests.test(def, h.when), style: h.style })),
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

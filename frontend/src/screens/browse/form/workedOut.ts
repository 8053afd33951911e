// Worked-out fields worked out on the page while a record is being edited, before the engine saves it.
import type { FieldDef, TableDef, Value } from '../../../wire/protocol';
import { checkFormula, type CompiledFormula, type FormulaRecord } from '../../../formula';

/** A worked-out field whose own formula the page can work out: compiled once, with the fields it reads. */
export interface WorkedOutField {
  ident: string;
  formula: CompiledFormula;
}

function formulaOf(field: FieldDef): string | null {
  const text = field['formula'];
  return field.calculated === true && typeof text === 'string' && text.trim() !== '' ? text : null;
}

/**
 * The table's worked-out fields the page can work out. Summaries over related records are left to the
 * engine (the page does not hold those records), as is a formula that no longer compiles: those keep
 * showing what the engine last worked out.
 */
export function compileWorkedOut(def: TableDef): WorkedOutField[] {
  const out: WorkedOutField[] = [];
  for (const field of def.fields) {
    const text = formulaOf(field);
    if (text === null || field.summarises) continue;
    const checked = checkFormula(text, def);
    if (checked.ok && checked.formula.summarises.length === 0) out.push({ ident: field.ident, formula: checked.formula });
  }
  return out;
}

/** The worked-out fields that read any of the changed fields (a field's own formula reads no worked-out field, so one step is all). */
export function dependentsOf(worked: readonly WorkedOutField[], changed: ReadonlySet<string>): WorkedOutField[] {
  return worked.filter((w) => w.formula.uses.some((ident) => changed.has(ident)));
}

/**
 * The values of the worked-out fields that the changes reach, worked out on the values as shown; `changed`
 * null stands for a new record, on which every worked-out field is worked out. A formula the evaluator
 * cannot work out, or one reading a value not given, leaves its field as it was.
 */
export function freshWorkedOut(worked: readonly WorkedOutField[], values: FormulaRecord, changed: ReadonlySet<string> | null): Map<string, Value> {
  const fresh = new Map<string, Value>();
  for (const w of changed === null ? worked : dependentsOf(worked, changed)) {
    // A formula that reads a field the page does not hold (one hidden from this person) is the engine's to work out.
    if (!w.formula.uses.every((ident) => values[ident] !== undefined)) continue;
    try {
      fresh.set(w.ident, w.formula.run(values));
    } catch {
      // Left to the engine, which works it out again on saving.
    }
  }
  return fresh;
}

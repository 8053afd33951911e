// Which stored fields each calculated field's formula reads, worked out once per design: a calculated field's
// value moves with an unsaved change to any of them.
import type { TableDef, Value } from '../../../wire/protocol';
import { checkFormula } from '../../../formula';

export class FormulaUses {
  /** The fields each calculated field's formula reads, by definition; null when it does not check. */
  private known = new WeakMap<TableDef, Map<string, string[] | null>>();

  /** A calculated field of the design moves with these values when its formula reads one of them. */
  movesWith(def: TableDef | null, ident: string, values: Record<string, Value>): boolean {
    const uses = def ? this.reads(def, ident) : null;
    return uses !== null && uses.some((u) => values[u] !== undefined);
  }

  /** The fields a calculated field's formula reads; null for other fields and formulas that do not check. */
  private reads(def: TableDef, ident: string): string[] | null {
    let known = this.known.get(def);
    if (!known) {
      known = new Map();
      this.known.set(def, known);
    }
    const had = known.get(ident);
    if (had !== undefined) return had;
    const field = def.fields.find((f) => f.ident === ident);
    const formula = field?.['formula'];
    let uses: string[] | null = null;
    if (field && field.calculated === true && !field.summarises && typeof formula === 'string' && formula.trim() !== '') {
      const checked = checkFormula(formula, { ...def, fields: def.fields.filter((f) => f.calculated !== true) });
      uses = checked.ok ? checked.formula.uses : null;
    }
    known.set(ident, uses);
    return uses;
  }
}

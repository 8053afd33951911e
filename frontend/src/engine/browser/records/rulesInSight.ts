// The must-be-true rules of a table that read a field the acting person's role hides, as the host
// finds them: a verdict of such a rule would tell the person the hidden value, so it is never given.
import type { TableDef, Value } from '../../../wire/generated/commands';
import { formulaReferences, tokenizeFormula } from '../../../formula';
import { invalid, refuse, said } from '../value/refusals';
import { byBytes } from '../value/textOrder';
import { NULL } from '../value/cellValues';

/** One such rule: its field, its place among that field's rules, and the fields it is checked on. */
export interface RuleOverHidden {
  field: string;
  position: number;
  reads: Set<string>;
}

/** The table's fields a formula names; null when it cannot be read. */
function namedFields(def: TableDef, formula: string): Set<string> | null {
  try {
    return new Set(
      formulaReferences(tokenizeFormula(formula), def)
        .filter((r) => r.table === def.ident)
        .map((r) => r.field),
    );
  } catch {
    return null;
  }
}

/** None when nothing is hidden; a rule whose formula cannot be read is taken to read every field. */
export function rulesOverHidden(full: TableDef, hidden: ReadonlySet<string>): RuleOverHidden[] {
  if (hidden.size === 0) return [];
  const every = new Set(full.fields.map((f) => f.ident));
  const out: RuleOverHidden[] = [];
  for (const field of full.fields) {
    field.rules.forEach((rule, position) => {
      if (rule.rule !== 'must_be_true') return;
      const reads = namedFields(full, rule.formula) ?? new Set(every);
      // A worked-out field is checked again whenever a field it is worked out from changes.
      for (const name of [...reads]) {
        const f = full.fields.find((x) => x.ident === name);
        if (f?.formula) for (const inner of namedFields(full, f.formula) ?? every) reads.add(inner);
      }
      if ([...reads].some((r) => hidden.has(r))) out.push({ field: field.ident, position, reads });
    });
  }
  return out;
}

/**
 * Refuses a change of a field one of the rules reads, naming the field as the person sees it. A field
 * `visible` lacks is passed over, as the host passes it, to be answered as no field at all.
 */
export function checkChangeInRuleSight(rules: RuleOverHidden[], visible: TableDef, values: Record<string, Value>): void {
  for (const key of Object.keys(values).sort(byBytes)) {
    if (!rules.some((r) => r.reads.has(key))) continue;
    const name = visible.fields.find((f) => f.ident === key)?.display_name;
    if (name === undefined) continue;
    refuse(
      invalid(
        `'${name}' is held to a rule that reads fields your role does not show, so your role cannot change it`,
        said('sight.ruleReadsHidden', { field: name }),
      ),
    );
  }
}

/** The refusal of a record one of the rules refuses, without its field or formula. */
export function ruleRefusesHidden(def: TableDef): never {
  const table = def.display_name;
  refuse(invalid(`a rule of '${table}' that reads fields your role does not show refuses this record`, said('sight.ruleRefusesHidden', { table })));
}

/**
 * Refuses the putting back of a record while any of the rules reads a hidden field, in the words of a
 * change of such a field, as the host words it: a field a rule reads that the person sees is named,
 * else the field a rule belongs to, or the table when they see neither.
 */
export function checkPutBackInRuleSight(rules: RuleOverHidden[], visible: TableDef): void {
  if (rules.length === 0) return;
  checkChangeInRuleSight(rules, visible, Object.fromEntries(visible.fields.map((f) => [f.ident, NULL])));
  for (const rule of rules) {
    if (visible.fields.some((f) => f.ident === rule.field))
      checkChangeInRuleSight([{ ...rule, reads: new Set([rule.field]) }], visible, { [rule.field]: NULL });
  }
  ruleRefusesHidden(visible);
}

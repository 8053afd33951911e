// The wording of a field's rules for people, and the tidying of a rule list before it is saved.
import type { ListFromInput, ListWhen, RuleInput, Value } from '../../wire/protocol';
import type { Translate } from './fieldTypes';

/** A rule as the designer holds and sends it: a field's written rules fit it too. */
export type Rule = RuleInput;

/** A list kept in another table: the field listed, an optional condition, the order, and whether only its values are allowed. */
export type ListFrom = ListFromInput;

export type { ListWhen };

export type OneOfRule = Extract<Rule, { rule: 'one_of' }>;

export const mostRules = 8;

/** A value in the words of rules and their messages: null as "null", yes/no as "true" or "false". */
export function valueText(v: Value | null | undefined): string {
  if (!v || v.type === 'null') return 'null';
  return String(v.value);
}

/** One value alone, or all but the last joined by ", " and the "or" text before the last. */
export function orList(t: Translate, words: string[]): string {
  if (words.length <= 1) return words[0] ?? '';
  return t('designer.ruleSays.or', { rest: words.slice(0, -1).join(', '), last: words[words.length - 1] ?? '' });
}

export function ruleWords(t: Translate, rule: Rule, tableName: (ident: string) => string = (x) => x): string {
  const k = (key: string, params?: Record<string, string>) => t(`designer.ruleSays.${key}`, params);
  if (rule.rule === 'between') {
    const hasFrom = rule.from !== null && rule.from !== undefined;
    const hasTo = rule.to !== null && rule.to !== undefined;
    if (hasFrom && hasTo) return k('between', { from: valueText(rule.from), to: valueText(rule.to) });
    if (hasFrom) return k('atLeast', { from: valueText(rule.from) });
    if (hasTo) return k('atMost', { to: valueText(rule.to) });
    return k('noRange');
  }
  if (rule.rule === 'one_of') {
    if (rule.from) return k(rule.from.only ? 'fromTableOnly' : 'fromTable', { table: tableName(rule.from.table) });
    if (rule.values.length === 0) return k('oneOfNothing');
    const values = orList(t, rule.values.map(valueText));
    return k(rule.several ? 'severalOf' : 'oneOf', { values });
  }
  return k('satisfies', { formula: rule.formula });
}

/** The rules as they are sent: empty ones left out, lists without blank lines, table lists without values. */
export function rulesToSave(rules: readonly Rule[]): Rule[] {
  const out: Rule[] = [];
  for (const rule of rules) {
    if (rule.rule === 'between') {
      if (rule.from === null && rule.to === null) continue;
      out.push(rule);
    } else if (rule.rule === 'one_of') {
      if (rule.from) {
        out.push({ ...rule, values: [] });
        continue;
      }
      const values = rule.values.filter((v) => v.type !== 'null' && String(v.value).trim() !== '');
      if (values.length === 0) continue;
      out.push({ rule: 'one_of', values, ...(rule.several ? { several: true } : {}), from: null });
    } else if (rule.formula.trim() !== '') out.push(rule);
  }
  return out;
}

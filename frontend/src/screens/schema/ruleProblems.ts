// The rules that cannot be saved at all, found before they are sent: the engine would refuse them.
import type { FieldDef } from '../../wire/protocol';
import { tEnglish, type Translate } from '../../i18n';
import type { Rule } from './ruleWords';

/** What is wrong with a rule, as a page message key with its parameters. */
export interface RuleProblem {
  key: string;
  params: Record<string, string>;
}

/** Why the rule cannot be saved on the field, or null when it can. */
export function ruleProblem(rule: Rule, field: Pick<FieldDef, 'display_name' | 'field_type'>): RuleProblem | null {
  const params = { field: field.display_name };
  if (rule.rule === 'between') {
    if (field.field_type.kind === 'boolean') return { key: 'designer.ruleProblem.yesNoRange', params };
    const none = (rule.from === null || rule.from === undefined) && (rule.to === null || rule.to === undefined);
    return none ? { key: 'designer.ruleProblem.noEnds', params } : null;
  }
  if (rule.rule === 'one_of') return !rule.from && rule.values.length === 0 ? { key: 'designer.ruleProblem.emptyList', params } : null;
  return rule.formula.trim() === '' ? { key: 'designer.ruleProblem.noFormula', params } : null;
}

/** The problem's text in the given words (English by default, as the engine words it). */
export function problemText(problem: RuleProblem, t: Translate = tEnglish): string {
  return t(problem.key, problem.params);
}

// The rules editor's working form of a field's rules: range ends and list lines as typed text.
import type { FieldType, Value } from '../../engine/protocol';
import { readValue } from './designerSteps';
import { mostRules, rulesToSave, type ListFrom, type Rule } from './ruleWords';

export type WorkingRule =
  | { rule: 'between'; from: string; to: string }
  | { rule: 'one_of'; lines: string; several: boolean; from: ListFrom | null }
  | { rule: 'must_be_true'; formula: string };

export type NewRuleKind = WorkingRule['rule'];

/** A value as the person types it again; null as nothing. */
export function valueAsText(v: Value | null | undefined): string {
  if (!v || v.type === 'null') return '';
  if (v.type === 'boolean') return v.value ? 'yes' : 'no';
  return String(v.value);
}

export function toWorking(rules: readonly Rule[]): WorkingRule[] {
  return rules.map((r): WorkingRule => {
    if (r.rule === 'between') return { rule: 'between', from: valueAsText(r.from), to: valueAsText(r.to) };
    if (r.rule === 'one_of') return { rule: 'one_of', lines: r.values.map(valueAsText).join('\n'), several: Boolean(r.several), from: r.from ?? null };
    return { rule: 'must_be_true', formula: r.formula };
  });
}

/** The rules to send: typed text read as values of the field's type, empty rules left out. */
export function fromWorking(rules: readonly WorkingRule[], type: FieldType): Rule[] {
  const several = type.kind === 'text' || type.kind === 'memo';
  return rulesToSave(
    rules.map((r): Rule => {
      if (r.rule === 'between') return { rule: 'between', from: readValue(r.from, type), to: readValue(r.to, type) };
      if (r.rule === 'one_of') {
        const values = r.lines.split('\n').map((line) => readValue(line, type) ?? ({ type: 'text', value: '' } as Value));
        return { rule: 'one_of', values, ...(several && r.several ? { several: true } : {}), from: r.from };
      }
      return { rule: 'must_be_true', formula: r.formula };
    }),
  );
}

export function newRule(kind: NewRuleKind): WorkingRule {
  if (kind === 'between') return { rule: 'between', from: '', to: '' };
  if (kind === 'one_of') return { rule: 'one_of', lines: '', several: false, from: null };
  return { rule: 'must_be_true', formula: '' };
}

/** The rules with one more of the kind, or null when the field has as many as it may. */
export function withRule(rules: readonly WorkingRule[], kind: NewRuleKind): WorkingRule[] | null {
  return rules.length >= mostRules ? null : [...rules, newRule(kind)];
}

/** How many lines a list box shows: its lines, between 3 and 12. */
export function listRows(lines: string): number {
  return Math.min(12, Math.max(3, lines.split('\n').length));
}

// The rules editor's working form of a field's rules: range ends and list lines as typed text,
// dates and timestamps in the regional entry form.
import type { FieldDef, FieldType, Value } from '../../wire/protocol';
import { renderSaid } from '../../engine/said';
import type { Translate } from '../../i18n';
import { regionOf, valueRegion, type Locales } from '../../values/locale';
import { shortTimestampText, showDateText } from '../../values/dates';
import { numberMarks } from '../../values/numbers';
import type { YesNo } from '../../values/problems';
import { readTyped } from '../../values/read';
import { readRegionalValue, readValue, yesNoWords } from './designerSteps';
import { problemText, ruleProblem } from './ruleProblems';
import { checkSeveralRule } from './severalValues';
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

/**
 * A range end or a starting value as the person types it again: a date or a timestamp in the regional entry form,
 * a number with the region's decimal mark, yes or no in the page's words.
 */
export function rangeEndText(v: Value | null | undefined, code: Locales = valueRegion(), words: YesNo = yesNoWords()): string {
  const { numbers, times } = regionOf(code);
  if (v?.type === 'date') return showDateText(v.value, times);
  if (v?.type === 'timestamp') return shortTimestampText(v.value, times);
  if (v?.type === 'boolean') return v.value ? words.yes : words.no;
  if (v?.type === 'number' || v?.type === 'decimal') return String(v.value).replace('.', numberMarks(numbers).decimal);
  return valueAsText(v);
}

/** Whether the typed end of a date or timestamp range does not read as one (blank reads as no end). */
export function unreadRangeEnd(text: string, type: FieldType, code: Locales = valueRegion()): boolean {
  return (type.kind === 'date' || type.kind === 'timestamp') && 'problem' in readTyped(text, type, code);
}

/**
 * A typed range end as a value of the field's type: a date or timestamp read in the regional entry
 * form (or the file's own), anything that does not read kept as the engine would be sent it before.
 */
export function readRangeEnd(text: string, type: FieldType, code: Locales = valueRegion()): Value | null {
  if (type.kind === 'date' || type.kind === 'timestamp') {
    const read = readTyped(text, type, code);
    if ('value' in read) return read.value.type === 'null' ? null : read.value;
  }
  return readRegionalValue(text, type, code);
}

export function toWorking(rules: readonly Rule[], code: Locales = valueRegion()): WorkingRule[] {
  return rules.map((r): WorkingRule => {
    if (r.rule === 'between') return { rule: 'between', from: rangeEndText(r.from, code), to: rangeEndText(r.to, code) };
    if (r.rule === 'one_of') return { rule: 'one_of', lines: r.values.map(valueAsText).join('\n'), several: Boolean(r.several), from: r.from ?? null };
    return { rule: 'must_be_true', formula: r.formula };
  });
}

/**
 * The rules as typed, read as values of the field's type: blank list lines left out and a list kept
 * in a table without typed values, but no rule dropped, so one that cannot be saved is still seen.
 */
export function readWorking(rules: readonly WorkingRule[], type: FieldType, code: Locales = valueRegion()): Rule[] {
  const several = type.kind === 'text' || type.kind === 'memo';
  return rules.map((r): Rule => {
    if (r.rule === 'between') return { rule: 'between', from: readRangeEnd(r.from, type, code), to: readRangeEnd(r.to, type, code) };
    if (r.rule === 'one_of') {
      const values = r.from
        ? []
        : r.lines
            .split('\n')
            .filter((line) => line.trim() !== '')
            .map((line) => readValue(line, type) as Value);
      return { rule: 'one_of', values, ...(several && r.several ? { several: true } : {}), from: r.from };
    }
    return { rule: 'must_be_true', formula: r.formula };
  });
}

/** The rules to send: typed text read as values of the field's type, empty rules left out. */
export function fromWorking(rules: readonly WorkingRule[], type: FieldType, code: Locales = valueRegion()): Rule[] {
  return rulesToSave(readWorking(rules, type, code));
}

/** Why the rules cannot be saved on the field, in the page's words, or null when they can. */
export function rulesRefusal(rules: readonly Rule[], field: Pick<FieldDef, 'display_name' | 'field_type'>, t: Translate): string | null {
  for (const rule of rules) {
    const problem = ruleProblem(rule, field);
    if (problem) return problemText(problem, t);
    const several = checkSeveralRule(rule, field);
    if (several) return renderSaid(t, several.said) ?? several.message;
  }
  return null;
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

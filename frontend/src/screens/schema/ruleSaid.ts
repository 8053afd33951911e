// The message of a broken rule in the engine's words: its Said, its English text, and the words of
// what a field holds, so the page tells a person the same thing the engine would.
import type { FieldDef, FieldType, Said } from '../../wire/protocol';
import { tEnglish } from '../../i18n';
import { ruleWords, valueText, type Rule } from './ruleWords';

/** A refusal as the engine gives one: the English text and the Said the page translates. */
export interface Refusal {
  message: string;
  said: Said;
}

/** Adds a list to a Said's parameters: `count`, then `name.1` ... `name.n`. */
export function withSaidList(params: Record<string, string>, name: string, items: readonly string[]): Record<string, string> {
  const out: Record<string, string> = { ...params, count: String(items.length) };
  items.forEach((item, i) => (out[`${name}.${i + 1}`] = item));
  return out;
}

/** Adds a part to a Said's parameters: its text under `name`, and its own Said under `nameKey` and `name.*`. */
export function withSaidPart(params: Record<string, string>, name: string, text: string, part: Said | null = null): Record<string, string> {
  const out: Record<string, string> = { ...params, [name]: text };
  if (part) {
    out[`${name}Key`] = part.key;
    for (const [p, v] of Object.entries(part.params)) out[`${name}.${p}`] = v;
  }
  return out;
}

/** English list words: "nothing", the word alone, or "a, b or c". */
export function englishOrList(words: readonly string[]): string {
  if (words.length === 0) return 'nothing';
  if (words.length === 1) return words[0]!;
  return `${words.slice(0, -1).join(', ')} or ${words[words.length - 1]}`;
}

/** The Said of what a field of the type holds ("whole numbers", "text of up to 3 characters", ...). */
export function holdsSaid(type: FieldType): Said {
  if (type.kind === 'text' && type.max_len) return { key: 'holds.textUpTo', params: { n: String(type.max_len), count: String(type.max_len) } };
  if (type.kind === 'decimal') return { key: 'holds.decimal', params: { scale: String(type.scale), count: String(type.scale) } };
  return { key: `holds.${type.kind}`, params: {} };
}

/** The English words of what a field of the type holds. */
export function typePlural(type: FieldType): string {
  const said = holdsSaid(type);
  const params: Record<string, string | number> = { ...said.params };
  if (said.params.count !== undefined) params.count = Number(said.params.count);
  return tEnglish(`engine.${said.key}`, params);
}

/** The Said of a record breaking the rule. */
export function brokenRuleSaid(rule: Rule, field: Pick<FieldDef, 'display_name'>): Said {
  const name = field.display_name;
  if (rule.rule === 'between') {
    const low = rule.from !== null && rule.from !== undefined;
    const high = rule.to !== null && rule.to !== undefined;
    if (low && high) return { key: 'rule.between', params: { field: name, low: valueText(rule.from), high: valueText(rule.to) } };
    if (low) return { key: 'rule.atLeast', params: { field: name, low: valueText(rule.from) } };
    if (high) return { key: 'rule.atMost', params: { field: name, high: valueText(rule.to) } };
    return { key: 'rule.noRange', params: { field: name } };
  }
  if (rule.rule === 'one_of') {
    const key = rule.several && !rule.from ? 'rule.severalOf' : 'rule.oneOf';
    return { key, params: withSaidList({ field: name }, 'values', rule.values.map(valueText)) };
  }
  return { key: 'rule.mustBeTrue', params: { field: name, formula: rule.formula } };
}

/** The English text of a record breaking the rule. */
export function brokenRuleText(rule: Rule, field: Pick<FieldDef, 'display_name'>): string {
  const name = field.display_name;
  if (rule.rule === 'one_of' && rule.from) return `'${name}' takes its values from a list kept in a table`;
  if (rule.rule === 'one_of' && rule.several && rule.values.length > 0)
    return `Each line of '${name}' has to be one of ${englishOrList(rule.values.map(valueText))}`;
  return `'${name}' ${ruleWords(tEnglish, rule)}`;
}

/** The refusal of a record breaking the rule. */
export function brokenRule(rule: Rule, field: Pick<FieldDef, 'display_name'>): Refusal {
  return { message: brokenRuleText(rule, field), said: brokenRuleSaid(rule, field) };
}

// A field's list of choices as the cell offers it: one value or several, typed in the field's rule or
// read from another table, and the small text operations both kinds of list box need.
import type { FieldDef, Value } from '../../../wire/protocol';

export interface ChoiceList {
  /** The list's values as texts, in the rule's order. */
  values: string[];
  several: boolean;
  /** The table the list is read from, or null for a typed list. */
  lookup: string | null;
}

interface OneOf {
  rule: 'one_of';
  values?: Value[];
  several?: boolean;
  from?: { table?: string } | null;
}

function oneOfRules(field: FieldDef): OneOf[] {
  const rules = Array.isArray(field.rules) ? (field.rules as { rule?: unknown }[]) : [];
  return rules.filter((r): r is OneOf => r?.rule === 'one_of');
}

/** A list value written as text: nothing as the empty text, a timestamp with "T" between date and time. */
export function listText(value: Value): string {
  if (value.type === 'null') return '';
  if (value.type === 'timestamp') return value.value.replace(' ', 'T');
  return String(value.value);
}

/** The table the field's first list rule reads from, or null. */
export function lookupOf(field: FieldDef): string | null {
  const from = oneOfRules(field)[0]?.from;
  return from && typeof from.table === 'string' && from.table !== '' ? from.table : null;
}

/**
 * The field's list: its first list rule that lists something (a rule with an empty typed list and no
 * table is skipped); `read` is what was read from the rule's table, used in place of the typed values.
 * Calculated fields and summaries have none.
 */
export function choiceListOf(field: FieldDef, read: string[] | null = null): ChoiceList | null {
  if (field.calculated || field.summarises) return null;
  for (const rule of oneOfRules(field)) {
    const lookup = rule.from && typeof rule.from.table === 'string' && rule.from.table !== '' ? rule.from.table : null;
    const typed = (rule.values ?? []).map(listText);
    const values = lookup && read ? read : typed;
    if (values.length === 0 && !lookup) continue;
    const kind = field.field_type.kind;
    return { values, several: rule.several === true && (kind === 'text' || kind === 'memo'), lookup };
  }
  return null;
}

/** The options shown under a single-choice box: all, or once typed, those holding the text (case ignored). */
export function fittingOptions(values: string[], typed: string, hasTyped: boolean): string[] {
  const needle = typed.trim().toLocaleLowerCase();
  if (!hasTyped || needle === '') return values;
  return values.filter((v) => v.toLocaleLowerCase().includes(needle));
}

/** The option marked at first: the one equal to the text, else the first when the text is not blank. */
export function markedOption(options: string[], typed: string): number {
  const at = options.indexOf(typed);
  if (at >= 0) return at;
  return typed.trim() !== '' && options.length > 0 ? 0 : -1;
}

/** Up and Down move the mark, wrapping at the ends. */
export function moveMark(at: number, count: number, down: boolean): number {
  if (count === 0) return -1;
  if (at < 0) return down ? 0 : count - 1;
  return (at + (down ? 1 : -1) + count) % count;
}

/** The values ticked in a several-choice text: its non-blank lines. */
export function tickedIn(text: string): string[] {
  return text
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '');
}

/** The text of a ticked set: the list's values in list order, then the others, one per line. */
export function severalText(ticked: Set<string>, values: string[]): string {
  const onList = values.filter((v) => ticked.has(v));
  const others = [...ticked].filter((v) => !values.includes(v));
  return [...onList, ...others].join('\n');
}

/** The options of a several-choice popup: the list, then ticked values that are not on it. */
export function severalOptions(values: string[], ticked: Set<string>): string[] {
  return [...values, ...[...ticked].filter((v) => !values.includes(v))];
}

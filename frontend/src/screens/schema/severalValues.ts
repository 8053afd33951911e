// Fields that hold several values of a list, one on each line: the list, the check and tidying of a
// text before it is kept, and the check of such a rule before it is saved.
import type { FieldDef, Value } from '../../wire/protocol';
import { englishOrList, holdsSaid, typePlural, withSaidList, withSaidPart, type Refusal } from './ruleSaid';
import { valueText, type OneOfRule, type Rule } from './ruleWords';

/** The most values a list that holds several values may have. */
export const MOST_SEVERAL_VALUES = 200;

function rulesOf(field: FieldDef): Rule[] {
  return Array.isArray(field.rules) ? (field.rules as Rule[]) : [];
}

/** The values of the field's first list rule that holds several values and is typed (not kept in a table); null when none. */
export function severalListOf(field: FieldDef): Value[] | null {
  const rule = rulesOf(field).find((r): r is OneOfRule => r?.rule === 'one_of' && r.several === true && !r.from);
  return rule ? rule.values : null;
}

/** The lines of a text: split at each line feed, empty pieces kept, a carriage return part of its piece. */
const piecesOf = (text: string) => text.split('\n');

/** Refuses a text with an empty line or a line not on the field's several-values list; null when it may be kept. */
export function checkSeveralText(field: FieldDef, value: Value | null | undefined): Refusal | null {
  const list = severalListOf(field);
  if (!list || !value || value.type !== 'text' || value.value.trim() === '') return null;
  const allowed = list.map(valueText);
  const values = englishOrList(allowed);
  const name = field.display_name;
  for (const line of piecesOf(value.value)) {
    if (allowed.includes(line)) continue;
    if (line.trim() === '') {
      return {
        message: `'${name}' has an empty line: each line has to be one of ${values}.`,
        said: { key: 'rule.emptyLine', params: withSaidList({ field: name }, 'values', allowed) },
      };
    }
    return {
      message: `'${name}' cannot hold '${line}': each line has to be one of ${values}.`,
      said: { key: 'rule.lineNotOnList', params: withSaidList({ field: name, line }, 'values', allowed) },
    };
  }
  return null;
}

/** The text as it is kept: the listed values found among its lines, in list order, each once. */
export function tidySeveralText(field: FieldDef, value: Value): Value {
  const list = severalListOf(field);
  if (!list || value.type !== 'text') return value;
  const lines = new Set(piecesOf(value.value));
  const kept = [...new Set(list.map(valueText))].filter((word) => lines.has(word));
  return { type: 'text', value: kept.join('\n') };
}

/** Refuses a list rule holding several values that cannot be saved on the field; null when it may be. */
export function checkSeveralRule(rule: Rule, field: Pick<FieldDef, 'display_name' | 'field_type'>): Refusal | null {
  if (rule.rule !== 'one_of' || !rule.several) return null;
  const type = field.field_type;
  if (type.kind !== 'text' && type.kind !== 'memo') {
    const holds = typePlural(type);
    return {
      message: `only a text or long text field can hold several values, and '${field.display_name}' holds ${holds}`,
      said: { key: 'rules.severalNotText', params: withSaidPart({ field: field.display_name }, 'holds', holds, holdsSaid(type)) },
    };
  }
  if (rule.from) return null;
  if (rule.values.length > MOST_SEVERAL_VALUES) {
    const count = String(rule.values.length);
    return {
      message: `a list that can hold several values can have up to ${MOST_SEVERAL_VALUES} values, and this has ${count}`,
      said: { key: 'rules.severalTooMany', params: { max: String(MOST_SEVERAL_VALUES), count } },
    };
  }
  if (rule.values.some((v) => v.type === 'null' || valueText(v).trim() === '')) {
    return { message: 'a list that can hold several values cannot have an empty value on it', said: { key: 'rules.severalEmptyValue', params: {} } };
  }
  const broken = rule.values.map(valueText).find((text) => /[\r\n]/.test(text));
  if (broken !== undefined) {
    const first = broken.includes('\n') ? broken.slice(0, broken.indexOf('\n')).replace(/\r$/, '') : broken;
    return {
      message: `'${first}' runs onto another line, and a list that can hold several values keeps one value on each line`,
      said: { key: 'rules.severalLineBreak', params: { value: first } },
    };
  }
  return null;
}

// Choice lists kept in another table, as the host reads and keeps to them: the list's distinct
// values read once per request, the check each value written to such a field passes (a value off
// an only-these list refused, a spelling of the list's own taken, several values put in list
// order), and the check of a starting value against the list.
import type { FieldDef, ListFrom, Rule, TableDef, Value } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { compareValues, NULL, storedValue, uniqueKey, valueText } from '../value/cellValues';
import { invalid, refuse, said } from '../value/refusals';
import { isWhiteSpace } from '../../../formula/tokenize';
import { asciiLower } from '../../../formula/textRules';

type OneOf = Extract<Rule, { rule: 'one_of' }>;

/** The list's values keyed as the file stores them, and the first spelling the list gave each text. */
interface ChoiceSet {
  entries: Map<string, number>;
  spellings: Map<string, string>;
}

export interface ListCheck {
  field: FieldDef;
  set: ChoiceSet;
  only: boolean;
  several: boolean;
  listName: string;
}

/** The key of a stored value: its kind as the file keeps it and its payload exactly. */
function entryKey(v: Value): string {
  switch (v.type) {
    case 'null':
      return 'n';
    case 'integer':
      return 'i' + String(v.value);
    case 'boolean':
      return 'i' + (v.value ? '1' : '0');
    case 'number':
      return 'r' + String(v.value === 0 ? 0 : v.value);
    default:
      return 't' + v.value;
  }
}

/** Text folded as the host folds it to match a spelling: ASCII lower-cased, other text lower-cased with a final sigma as sigma. */
function foldText(text: string): string {
  if (/^[\x00-\x7f]*$/.test(text)) return asciiLower(text);
  return text.toLowerCase().replace(/ς/g, 'σ');
}

/** The value as the field stores it, or none where the field cannot hold it. */
function storedOrNone(value: Value, field: FieldDef): Value | null {
  try {
    return storedValue(value, field);
  } catch {
    return null;
  }
}

/** The first one_of rule of the field that takes its values from a table, if any. */
export function tableListRule(field: FieldDef): (OneOf & { from: ListFrom }) | null {
  for (const r of field.rules) if (r.rule === 'one_of' && r.from) return r as OneOf & { from: ListFrom };
  return null;
}

/**
 * Whether the acting person may read the list's table at all, as the host judges it: a role that
 * may not read the table, or hides the field the list is drawn from, narrowed or ordered by, sees
 * a list of nothing.
 */
export function listInSight(e: EngineCore, from: ListFrom): boolean {
  if (!e.asUser) return true;
  if (!e.rights(from.table).read) return false;
  const hidden = e.hiddenFields(from.table);
  return !hidden.has(from.field) && !(from.when && hidden.has(from.when.field)) && !(from.order_by && hidden.has(from.order_by));
}

/** The most choices a list offers at once, as the host sends them. */
export const choiceLimit = 2000;

/**
 * The distinct values of the list's field in list order (its order_by field, else the field itself,
 * then the record), none when the list's table or fields are gone; `inSight`, of the records the
 * acting person sees, and nothing of a list out of their sight.
 */
export function readListChoices(e: EngineCore, from: ListFrom, inSight = false): Value[] | null {
  const list = e.state.tables.get(from.table);
  const field = list?.def.fields.find((f) => f.ident === from.field);
  if (!list || !field) return null;
  let wanted: { ident: string; key: string } | null = null;
  if (from.when) {
    const whenField = list.def.fields.find((f) => f.ident === from.when!.field);
    const value = whenField ? storedOrNone(from.when.value, whenField) : null;
    if (!whenField || value === null) return null;
    wanted = { ident: whenField.ident, key: value.type === 'null' ? 'null' : uniqueKey(value) };
  }
  const order = from.order_by ?? from.field;
  if (inSight && !listInSight(e, from)) return [];
  const rows = (inSight ? e.visibleRows(list) : list.rows)
    .filter((r) => (r.values[from.field] ?? NULL).type !== 'null')
    .filter((r) => {
      if (!wanted) return true;
      const v = r.values[wanted.ident] ?? NULL;
      return (v.type === 'null' ? 'null' : uniqueKey(v)) === wanted.key;
    })
    .sort((a, b) => compareValues(a.values[order] ?? NULL, b.values[order] ?? NULL) || a.id - b.id);
  const seen = new Set<string>();
  const values: Value[] = [];
  for (const r of rows) {
    const v = r.values[from.field]!;
    if (seen.has(entryKey(v))) continue;
    seen.add(entryKey(v));
    values.push(v);
  }
  return values;
}

const isText = (v: Value): v is Extract<Value, { value: string }> => v.type !== 'null' && typeof v.value === 'string' && v.type !== 'integer';

function choiceSet(values: readonly Value[], field: FieldDef): ChoiceSet {
  const set: ChoiceSet = { entries: new Map(), spellings: new Map() };
  for (const v of values) {
    const stored = storedOrNone(v, field);
    if (stored === null || stored.type === 'null') continue;
    if (isText(stored)) {
      const fold = foldText(stored.value);
      if (!set.spellings.has(fold)) set.spellings.set(fold, stored.value);
    }
    const key = entryKey(stored);
    if (!set.entries.has(key)) set.entries.set(key, set.entries.size);
  }
  return set;
}

function onList(set: ChoiceSet, value: Value): boolean {
  if (value.type === 'null') return false;
  if (set.entries.has(entryKey(value))) return true;
  return isText(value) && set.spellings.has(foldText(value.value));
}

/** The checks of the given fields of a table whose lists are kept in a table and hold them to something. */
export function listChecksFor(e: EngineCore, def: TableDef, wanted: ReadonlySet<string>): ListCheck[] {
  const checks: ListCheck[] = [];
  for (const field of def.fields) {
    if (!wanted.has(field.ident)) continue;
    const rule = tableListRule(field);
    if (!rule || !(rule.from.only || rule.several)) continue;
    // Checked against the list as the person sees it, so what a commit takes tells no more than the list shows.
    const values = readListChoices(e, rule.from, true);
    if (!values) continue;
    const listName = e.state.tables.get(rule.from.table)?.def.display_name || rule.from.table;
    checks.push({ field, set: choiceSet(values, field), only: rule.from.only, several: rule.several, listName });
  }
  return checks;
}

function notOnList(check: ListCheck, shown: string): never {
  const name = check.field.display_name;
  refuse(
    invalid(
      `'${shown}' is not on the list for '${name}', which is kept in '${check.listName}'. Choose a value from the list, or add it to '${check.listName}' first.`,
      said('rule.notOnTableList', { value: shown, field: name, list: check.listName }),
    ),
  );
}

const sameStored = (a: Value, b: Value) => a.type === b.type && entryKey(a) === entryKey(b);

/** The value to write instead (the list's spelling, several values in list order), or the host's refusal; `stored` is what the record holds now. */
export function checkChoiceValue(check: ListCheck, value: Value, stored: Value | undefined): Value {
  if (value.type === 'null') return value;
  if (!check.several) {
    if (check.only && isText(value)) {
      const spelled = check.set.spellings.get(foldText(value.value));
      if (spelled !== undefined) return { ...value, value: spelled };
    }
    if (!check.only || onList(check.set, value) || (stored !== undefined && sameStored(stored, value))) return value;
    return notOnList(check, valueText(value));
  }
  if (!isText(value)) return value;
  const before = stored !== undefined && isText(stored) ? stored.value.split('\n') : [];
  const found: [number, string][] = [];
  const others: string[] = [];
  for (const line of value.value.split('\n')) {
    const look = check.set.spellings.get(foldText(line)) ?? line;
    const at = check.set.entries.get('t' + look);
    if (at !== undefined) found.push([at, line]);
    else if (check.only && !before.includes(line)) notOnList(check, line);
    else others.push(line);
  }
  found.sort((a, b) => a[0] - b[0] || (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
  const taken = [...new Set([...found.map(([, line]) => line), ...others])];
  return { ...value, value: taken.join('\n') };
}

const trimmed = (text: string) => {
  const chars = [...text];
  let start = 0;
  let end = chars.length;
  while (start < end && isWhiteSpace(chars[start]!)) start++;
  while (end > start && isWhiteSpace(chars[end - 1]!)) end--;
  return chars.slice(start, end).join('');
};

/** A starting value on an only-these list kept in a table must be on it, each of its lines where the field holds several. */
export function checkDefaultOnList(e: EngineCore, field: FieldDef): void {
  const d = field.default_value;
  if (!d || d.default !== 'value') return;
  const rule = tableListRule(field);
  if (!rule || !rule.from.only) return;
  const stored = storedOrNone(d.value, field);
  const values = stored === null ? null : readListChoices(e, rule.from);
  if (stored === null || values === null || stored.type === 'null') return;
  const keys = choiceSet(values, field);
  let offending: string | undefined;
  const several = field.rules.some((r) => r.rule === 'one_of' && r.several);
  if (several && isText(stored)) {
    offending = stored.value
      .split('\n')
      .map(trimmed)
      .find((line) => line !== '' && !onList(keys, { type: 'text', value: line }));
  } else if (!onList(keys, stored)) {
    offending = valueText(d.value);
  }
  if (offending === undefined) return;
  const list = e.state.tables.get(rule.from.table)?.def.display_name ?? rule.from.table;
  refuse(
    invalid(
      `New records would start out with '${offending}' in '${field.display_name}', which is not on its list kept in '${list}'. Choose a starting value from the list, or add '${offending}' to '${list}' first.`,
      said('default.offTableList', { field: field.display_name, list, value: offending }),
    ),
  );
}

// The problems of the record a save was refused for. The engine stops at the first problem it meets and
// names the edit that met it; the page looks that record over for every other problem it can see itself
// (a required field left blank, a rule broken), so that the person mends them all in one go instead of
// meeting them one save at a time. The engine's own refusal is always among them.
import type { FieldDef, RowEdit, Said, TableDef, Value } from '../../../wire/protocol';
import { errorAt, errorSaid, type HostError } from '../../../engine/errors';
import { ruleHolds, ruleSaid } from '../../../engine/browser/records/rowChecks';
import { storedValue } from '../../../engine/browser/value/cellValues';

/** One problem: the field it is in (null when the refusal names none), and its words (null: the refusal's own text). */
export interface SaveProblem {
  field: string | null;
  said: Said | null;
}

/** The record a save was refused for (its id, or a new record's draft key) and every problem seen in it. */
export interface SaveRefusal {
  record: number | string;
  problems: SaveProblem[];
}

/** Every problem of a record's values the page can see, in the table's field order. */
export function problemsOf(def: TableDef, values: Record<string, Value>): SaveProblem[] {
  const record: Record<string, Value> = {};
  for (const field of def.fields) {
    const value = values[field.ident];
    if (value === undefined) continue;
    const stored = asStored(value, field);
    // A value the field cannot hold is refused by the engine in its own words.
    if (stored !== null) record[field.ident] = stored;
  }
  const out: SaveProblem[] = [];
  for (const field of def.fields) {
    if (field.calculated) continue;
    const value = record[field.ident] ?? { type: 'null' };
    if (field.required && value.type === 'null') {
      out.push({ field: field.ident, said: { key: 'rule.required', params: { field: field.display_name } } });
      continue;
    }
    for (const rule of field.rules) {
      if (!ruleHolds(rule, value, def, record)) out.push({ field: field.ident, said: ruleSaid(rule, field) });
    }
  }
  return out;
}

function asStored(value: Value, field: FieldDef): Value | null {
  try {
    return storedValue(value, field);
  } catch {
    return null;
  }
}

/**
 * What a refused save tells of one record, or null when the refusal is not about one edit's values (a lock, a
 * stale version, the connection). `recordOf` gives the record an edit stands for and its whole values.
 */
export function saveRefusal(
  error: HostError,
  edits: RowEdit[],
  def: TableDef | null,
  recordOf: (edit: RowEdit, at: number) => { record: number | string; values: Record<string, Value> } | null,
): SaveRefusal | null {
  const at = errorAt(error.cause);
  const edit = at === null ? undefined : edits[at];
  if (at === null || !edit || edit.edit === 'delete' || !def) return null;
  const found = recordOf(edit, at);
  if (!found) return null;
  const said = errorSaid(error.cause);
  const named = said ? fieldNamed(def, said) : null;
  const own: SaveProblem = { field: named, said: null };
  const seen = problemsOf(def, found.values);
  // The engine's problem stands where the page saw the same one, else before the others of its field.
  const same = said ? seen.findIndex((p) => p.said?.key === said.key && p.field === named) : -1;
  if (same >= 0) seen[same] = own;
  else if (named === null) seen.unshift(own);
  else {
    const place = seen.findIndex((p) => fieldOrder(def, p.field) >= fieldOrder(def, named));
    seen.splice(place < 0 ? seen.length : place, 0, own);
  }
  return { record: found.record, problems: seen };
}

/** The field a refusal's words name by its display name, when there is one such field. */
function fieldNamed(def: TableDef, said: Said): string | null {
  const params = said.params ?? {};
  const name = params['field'] ?? params['fields.1'];
  if (name === undefined) return null;
  return def.fields.find((f) => f.display_name === name)?.ident ?? null;
}

function fieldOrder(def: TableDef, ident: string | null): number {
  return ident === null ? -1 : def.fields.findIndex((f) => f.ident === ident);
}

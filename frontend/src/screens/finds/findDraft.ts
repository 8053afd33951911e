// The find being typed on the Find screen: rows of typed criteria in requests, turned into the
// engine's find, with variables typed as [Name] and the tests each kind of field offers.
import type { FieldDef, FieldType, Value } from '../../engine/protocol';
import { readTyped } from '../../values/read';

export type TestName =
  | 'is' | 'is_not' | 'less_than' | 'at_most' | 'more_than' | 'at_least' | 'between'
  | 'contains' | 'starts_with' | 'ends_with' | 'matches' | 'empty' | 'not_empty';

export interface DraftCriterion {
  field: string;
  test: TestName;
  typed: string;
  typedTo: string; // the upper end of between
}

export interface DraftRequest {
  criteria: DraftCriterion[];
  omit: boolean;
}

export interface VariableName {
  ident: string;
  name: string;
}

const textTests: TestName[] = ['starts_with', 'contains', 'is', 'is_not', 'ends_with', 'matches', 'empty', 'not_empty'];
const yesNoTests: TestName[] = ['is', 'is_not', 'empty', 'not_empty'];
const orderedTests: TestName[] = ['is', 'is_not', 'at_least', 'at_most', 'more_than', 'less_than', 'between', 'empty', 'not_empty'];
const textKinds = new Set<TestName>(['contains', 'starts_with', 'ends_with', 'matches']);

export function testsFor(type: FieldType): TestName[] {
  if (type.kind === 'text' || type.kind === 'memo') return textTests;
  if (type.kind === 'boolean') return yesNoTests;
  return orderedTests;
}

function allowsSeveral(field: FieldDef): boolean {
  const rules = (field as { rules?: unknown }).rules;
  return Array.isArray(rules) && rules.some((r: { rule?: string; several?: boolean; from?: unknown }) => r.rule === 'one_of' && r.several === true && !r.from);
}

export function firstTest(field: FieldDef): TestName {
  const kind = field.field_type.kind;
  if (kind === 'text' || kind === 'memo') return allowsSeveral(field) ? 'contains' : 'starts_with';
  return 'is';
}

export function newCriterion(field: FieldDef): DraftCriterion {
  return { field: field.ident, test: firstTest(field), typed: '', typedTo: '' };
}

/** The variable name a box holds as [Name] ("]" inside doubled), or null. */
export function typedVariable(typed: string): string | null {
  const m = /^\s*\[((?:[^\]]|\]\])*)\]\s*$/.exec(typed);
  return m ? m[1]!.replaceAll(']]', ']') : null;
}

export function variableText(name: string): string {
  return `[${name.replaceAll(']', ']]')}]`;
}

export type Built =
  | { find: { requests: { criteria: Record<string, unknown>[]; omit: boolean }[] } }
  | { problem: 'badValue' | 'noVariable'; field: string; text: string };

function needsValue(test: TestName): boolean {
  return test !== 'empty' && test !== 'not_empty';
}

/**
 * The engine's find: rows left blank are skipped, and when every request had to be dropped the
 * find is one that finds nothing, so a blank screen never shows all records as if they matched.
 */
export function buildFind(
  requests: DraftRequest[],
  fields: FieldDef[],
  variables: VariableName[],
  language: string,
): Built {
  const out: { criteria: Record<string, unknown>[]; omit: boolean }[] = [];
  for (const request of requests) {
    const criteria: Record<string, unknown>[] = [];
    for (const c of request.criteria) {
      const field = fields.find((f) => f.ident === c.field);
      if (!field) continue;
      if (!needsValue(c.test)) {
        criteria.push({ field: c.field, test: c.test });
        continue;
      }
      if (c.typed.trim() === '' && (c.test !== 'between' || c.typedTo.trim() === '')) continue;
      const variable = typedVariable(c.typed);
      if (variable !== null && c.test !== 'between') {
        const known = variables.find((v) => v.name === variable);
        if (!known) return { problem: 'noVariable', field: field.display_name, text: c.typed };
        criteria.push({ field: c.field, variable: known.ident, test: c.test, value: textKinds.has(c.test) ? '' : { type: 'null' } });
        continue;
      }
      if (textKinds.has(c.test)) {
        criteria.push({ field: c.field, test: c.test, value: c.typed });
        continue;
      }
      const read = (text: string): Value | null => {
        const r = readTyped(text, field.field_type, language);
        return 'value' in r ? r.value : null;
      };
      const value = read(c.typed);
      if (value === null) return { problem: 'badValue', field: field.display_name, text: c.typed };
      if (c.test === 'between') {
        const to = read(c.typedTo);
        if (to === null) return { problem: 'badValue', field: field.display_name, text: c.typedTo };
        criteria.push({ field: c.field, test: 'between', value: { from: value, to } });
      } else {
        criteria.push({ field: c.field, test: c.test, value });
      }
    }
    if (criteria.length > 0) out.push({ criteria, omit: request.omit });
  }
  if (out.length === 0 && requests.some((r) => r.criteria.some((c) => c.typed.trim() !== '' || !needsValue(c.test)))) {
    const first = fields[0]?.ident ?? '_id';
    return { find: { requests: [{ criteria: [{ field: first, test: 'empty' }, { field: first, test: 'not_empty' }], omit: false }] } };
  }
  return { find: { requests: out } };
}

function valueTyped(v: unknown): string {
  if (typeof v === 'string') return v;
  if (v && typeof v === 'object' && 'value' in v) return String((v as { value: unknown }).value ?? '');
  return '';
}

/** A kept find back into rows; a variable criterion shows its variable as [Name]. */
export function draftOf(find: unknown, variables: VariableName[]): DraftRequest[] {
  const requests = find && typeof find === 'object' && Array.isArray((find as { requests?: unknown }).requests)
    ? ((find as { requests: unknown[] }).requests)
    : [];
  return requests.map((r) => {
    const req = (r ?? {}) as { criteria?: unknown[]; omit?: boolean };
    const criteria = (req.criteria ?? []).flatMap((c): DraftCriterion[] => {
      const cr = (c ?? {}) as Record<string, unknown>;
      if (typeof cr.field !== 'string' || typeof cr.via === 'string') return [];
      const test = String(cr.test ?? 'is') as TestName;
      if (typeof cr.variable === 'string') {
        const v = variables.find((x) => x.ident === cr.variable);
        return [{ field: cr.field, test, typed: variableText(v?.name ?? cr.variable), typedTo: '' }];
      }
      if (test === 'between' && cr.value && typeof cr.value === 'object') {
        const b = cr.value as { from?: unknown; to?: unknown };
        return [{ field: cr.field, test, typed: valueTyped(b.from), typedTo: valueTyped(b.to) }];
      }
      return [{ field: cr.field, test, typed: valueTyped(cr.value), typedTo: '' }];
    });
    return { criteria, omit: req.omit === true };
  });
}

/** Whether any box holds typed text: a link that leaves the screen then says the find was put away. */
export function holdsTyped(requests: DraftRequest[]): boolean {
  return requests.some((r) => r.criteria.some((c) => c.typed.trim() !== '' || c.typedTo.trim() !== ''));
}

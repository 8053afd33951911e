// The find being typed on the Find screen: rows of typed criteria in requests, turned into the
// engine's find, with variables typed as [Name] and the tests each kind of field offers.
import type { Criterion, FieldDef, FieldType, FindInput, RequestInput } from '../../wire/protocol';
import type { Locales } from '../../values/locale';
import { isBareTest, isTextTest, isValueTest, type TestName } from '../../engine/findComparisons';
import { readTyped } from '../../values/read';
import type { ProblemCode } from '../../values/problems';

export type { TestName };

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

export function testsFor(type: FieldType): TestName[] {
  if (type.kind === 'text' || type.kind === 'memo') return textTests;
  if (type.kind === 'boolean') return yesNoTests;
  return orderedTests;
}

function allowsSeveral(field: FieldDef): boolean {
  return field.rules.some((r) => r.rule === 'one_of' && r.several === true && !r.from);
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
  | { find: FindInput }
  | { problem: 'noVariable'; field: string; text: string }
  // `why` is what keeps the text from being a value of the field, told as the grid tells it.
  | { problem: 'badValue'; field: string; text: string; type: FieldType; why: ProblemCode };

/**
 * The engine's find: rows left blank are skipped, and when every request had to be dropped the
 * find is one that finds nothing, so a blank screen never shows all records as if they matched.
 */
export function buildFind(requests: DraftRequest[], fields: FieldDef[], variables: VariableName[], language: Locales): Built {
  const out: RequestInput[] = [];
  for (const request of requests) {
    const criteria: Criterion[] = [];
    for (const c of request.criteria) {
      const field = fields.find((f) => f.ident === c.field);
      if (!field) continue;
      const test = c.test;
      if (isBareTest(test)) {
        criteria.push({ field: c.field, test });
        continue;
      }
      if (c.typed.trim() === '' && (test !== 'between' || c.typedTo.trim() === '')) continue;
      const variable = typedVariable(c.typed);
      if (variable !== null && test !== 'between') {
        const known = variables.find((v) => v.name === variable);
        if (!known) return { problem: 'noVariable', field: field.display_name, text: c.typed };
        const held = { field: c.field, variable: known.ident };
        criteria.push(isTextTest(test) ? { ...held, test, value: '' } : { ...held, test, value: { type: 'null' } });
        continue;
      }
      if (isTextTest(test)) {
        criteria.push({ field: c.field, test, value: c.typed });
        continue;
      }
      const from = readTyped(c.typed, field.field_type, language);
      const bad = (text: string, why: ProblemCode): Built => ({ problem: 'badValue', field: field.display_name, text, type: field.field_type, why });
      if ('problem' in from) return bad(c.typed, from.problem);
      if (isValueTest(test)) {
        criteria.push({ field: c.field, test, value: from.value });
      } else {
        const to = readTyped(c.typedTo, field.field_type, language);
        if ('problem' in to) return bad(c.typedTo, to.problem);
        criteria.push({ field: c.field, test: 'between', value: { from: from.value, to: to.value } });
      }
    }
    if (criteria.length > 0) out.push({ criteria, omit: request.omit });
  }
  if (out.length === 0 && requests.some((r) => r.criteria.some((c) => c.typed.trim() !== '' || isBareTest(c.test)))) {
    const first = fields[0]?.ident ?? '_id';
    return {
      find: {
        requests: [
          {
            criteria: [
              { field: first, test: 'empty' },
              { field: first, test: 'not_empty' },
            ],
            omit: false,
          },
        ],
      },
    };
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
  const requests =
    find && typeof find === 'object' && Array.isArray((find as { requests?: unknown }).requests) ? (find as { requests: unknown[] }).requests : [];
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

// The formula cases shared with the engine: the page compiles each to the same type and value, or
// refuses it with the same message, position and key, except where a row gives the page's own answer.
import { describe, expect, it } from 'vitest';
import type { FieldDef, FieldType, TableDef, Value } from '../wire/protocol';
import { compileFormula, FormulaProblem, renameInFormula, summarisedRelationships } from './index';
import type { FormulaRecord, Reach, ScopeInput } from './index';
import casesText from '../../../testdata/formula/cases.json?raw';
import { fieldDef, tableDef as wholeTable } from '../testing/records';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

interface CaseField {
  ident: string;
  display_name: string;
  type: string;
  scale?: number;
  worked_out?: boolean;
  summarises?: boolean;
}
interface CaseTable {
  display_name: string;
  fields: CaseField[];
  reachable?: { name: string; far: string; near: string[]; far_fields: string[] }[];
  records?: Record<string, Json>[];
}
interface PageAnswer {
  type?: string;
  value?: Json;
  message?: string;
  at?: number;
}
interface Case {
  formula: string;
  table: string;
  type?: string;
  scale?: number;
  value?: Json;
  record?: number;
  message?: string;
  at?: number;
  said?: { key: string; params: Record<string, string> };
  uses?: string[];
  summarises?: string[];
  reads_far?: [string, string][];
  reads_worked_out?: boolean;
  page?: PageAnswer;
}
interface Cases {
  tables: Record<string, CaseTable>;
  cases: Case[];
  renames: { formula: string; table: string; far?: string; field: string; to: string; result: string | null }[];
  summarised: { formula: string; relationship: string; answer: boolean }[];
}

const all = JSON.parse(casesText) as Cases;

function fieldType(f: CaseField): FieldType {
  switch (f.type) {
    case 'decimal':
      return { kind: 'decimal', scale: f.scale ?? 0, currency: null };
    case 'memo':
    case 'integer':
    case 'number':
    case 'boolean':
    case 'date':
    case 'time':
    case 'timestamp':
      return { kind: f.type };
    default:
      return { kind: 'text', max_len: null };
  }
}

function tableDef(ident: string): TableDef {
  const table = all.tables[ident];
  if (table === undefined) throw new Error(`no table ${ident}`);
  const fields: FieldDef[] = table.fields.map((f) =>
    fieldDef({
      ident: f.ident,
      display_name: f.display_name,
      field_type: fieldType(f),
      calculated: f.worked_out === true,
      summarises: f.summarises === true,
    }),
  );
  return wholeTable({ ident, display_name: table.display_name, fields });
}

function scopeOf(ident: string): ScopeInput {
  const reachable: Reach[] = (all.tables[ident]?.reachable ?? []).map((r) => ({
    name: r.name,
    far: tableDef(r.far),
    near: r.near,
    far_fields: r.far_fields,
  }));
  return { table: tableDef(ident), reachable };
}

/** A record of the cases as the page holds it: decimals as text, the id as a whole number. */
function recordsOf(ident: string): FormulaRecord[] {
  const def = tableDef(ident);
  return (all.tables[ident]?.records ?? []).map((raw) => {
    const out: Record<string, Value> = { _id: { type: 'integer', value: raw['_id'] as number } };
    for (const field of def.fields) {
      const v = raw[field.ident];
      if (v === undefined) continue;
      if (v === null) out[field.ident] = { type: 'null' };
      else if (field.field_type.kind === 'decimal') out[field.ident] = { type: 'decimal', value: String(v) };
      else if (typeof v === 'boolean') out[field.ident] = { type: 'boolean', value: v };
      else if (typeof v === 'number') {
        out[field.ident] = field.field_type.kind === 'number' ? { type: 'number', value: v } : { type: 'integer', value: v };
      } else if (field.field_type.kind === 'memo') out[field.ident] = { type: 'text', value: String(v) };
      else {
        const kind = field.field_type.kind;
        const textKind = kind === 'date' || kind === 'time' || kind === 'timestamp' ? kind : 'text';
        out[field.ident] = { type: textKind, value: String(v) };
      }
    }
    return out;
  });
}

/** A result written the way the cases write values. */
function asCaseValue(v: Value): Json {
  switch (v.type) {
    case 'null':
      return null;
    case 'integer':
      return typeof v.value === 'number' ? v.value : v.value;
    default:
      return v.value;
  }
}

const loader = (table: string): FormulaRecord[] | null => (all.tables[table] ? recordsOf(table) : null);

describe('shared formula cases', () => {
  it.each(all.cases.map((c) => [c.formula.slice(0, 80), c] as const))('%s', (_, c) => {
    const page = c.page ?? {};
    const type = page.type ?? (page.message === undefined ? c.type : undefined);
    const run = (): ReturnType<typeof compileFormula> => compileFormula(c.formula, scopeOf(c.table), { readsWorkedOut: c.reads_worked_out === true });
    if (type !== undefined) {
      const compiled = run();
      expect(compiled.describes).toBe(type);
      if (c.scale !== undefined) expect(compiled.kind.scale).toBe(c.scale);
      if (c.uses !== undefined) expect(compiled.uses).toEqual(c.uses);
      if (c.summarises !== undefined) expect(compiled.summarises).toEqual(c.summarises);
      if (c.reads_far !== undefined) expect(compiled.readsFar).toEqual(c.reads_far);
      if (c.record !== undefined) {
        const record = recordsOf(c.table).find((r) => r['_id']?.type === 'integer' && r['_id'].value === c.record);
        expect(record).toBeDefined();
        const expected = 'value' in page ? page.value : c.value;
        expect(asCaseValue(compiled.run(record ?? {}, loader))).toEqual(expected);
      }
      return;
    }
    let problem: unknown = null;
    try {
      run();
    } catch (e) {
      problem = e;
    }
    expect(problem).toBeInstanceOf(FormulaProblem);
    const p = problem as FormulaProblem;
    expect(p.message).toBe(page.message ?? c.message);
    expect(p.at).toBe(page.at ?? c.at);
    expect(p.said).toEqual(c.said ?? null);
  });

  it.each(all.renames.map((c) => [c.formula, c] as const))('rename in %s', (_, c) => {
    expect(renameInFormula(c.formula, scopeOf(c.table), c.far ?? c.table, c.field, c.to)).toBe(c.result);
  });

  it.each(all.summarised.map((c) => [c.formula, c] as const))('summarises over in %s', (_, c) => {
    const names = summarisedRelationships(c.formula).map((n) => n.toLowerCase());
    expect(names.includes(c.relationship.toLowerCase())).toBe(c.answer);
  });
});

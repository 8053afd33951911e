// What a formula is written for: its table, the relationships it may summarise across, and its options.
import type { TableDef } from '../wire/protocol';
import type { Token } from './tokenize';

export interface Reach {
  name: string;
  far: TableDef;
  /** Join field idents on the formula's own table. */
  near: readonly string[];
  /** The matching join field idents on the far table. */
  far_fields: readonly string[];
}

export interface FormulaScope {
  table: TableDef;
  reachable: readonly Reach[];
  /** Whether the formula may read worked-out fields (a highlight or filter, not a field's own formula). */
  readsWorkedOut: boolean;
}

export interface ScopeInput {
  table: TableDef;
  reachable?: readonly Reach[];
  readsWorkedOut?: boolean;
}

export interface CompileOptions {
  readsWorkedOut?: boolean;
}

function isTableDef(input: TableDef | ScopeInput): input is TableDef {
  return Array.isArray((input as { fields?: unknown }).fields);
}

/** A bare table stands for a scope without relationships. */
export function toScope(input: TableDef | ScopeInput, options: CompileOptions = {}): FormulaScope {
  const given: ScopeInput = isTableDef(input) ? { table: input } : input;
  return {
    table: given.table,
    reachable: given.reachable ?? [],
    readsWorkedOut: options.readsWorkedOut ?? given.readsWorkedOut ?? false,
  };
}

export interface ParserState {
  tokens: readonly Token[];
  at: number;
  uses: string[];
  summarises: string[];
  readsFar: [string, string][];
  scope: FormulaScope;
  depth: number;
}

export function pushOnce(list: string[], item: string): void {
  if (!list.includes(item)) list.push(item);
}

export function findReach(scope: FormulaScope, name: string): Reach | undefined {
  const wanted = name.toLowerCase();
  return scope.reachable.find((r) => r.name.toLowerCase() === wanted);
}

// What a formula names without compiling it: its field references, summaries, renames and name quoting.
import { findFormulaField } from './kinds';
import { FUNCTION_NAMES, isSummaryName } from './calls';
import { findReach, toScope, type ScopeInput } from './scope';
import type { TableDef } from '../wire/protocol';
import { tokenizeFormula, type Token } from './tokenize';

export interface FormulaReference {
  token: number;
  table: string;
  field: string;
}

const KEYWORDS = ['or', 'and', 'not', 'true', 'false'];

function tokensOrNull(text: string): Token[] | null {
  try {
    return tokenizeFormula(text);
  } catch {
    return null;
  }
}

function isOpen(token: Token | undefined): boolean {
  return token !== undefined && token.token === 'symbol' && token.value === '(';
}

function nameLike(token: Token | undefined): token is Token & { value: string } {
  return token !== undefined && (token.token === 'name' || token.token === 'text');
}

export function formulaReferences(tokens: readonly Token[], given: TableDef | ScopeInput): FormulaReference[] {
  const scope = toScope(given);
  const out: FormulaReference[] = [];
  let i = 0;
  while (i < tokens.length) {
    const token = tokens[i];
    if (token === undefined || token.token !== 'name') {
      i += 1;
      continue;
    }
    if (isOpen(tokens[i + 1])) {
      if (!isSummaryName(token.value.toUpperCase())) {
        i += 2;
        continue;
      }
      const relationship = tokens[i + 2];
      const comma = tokens[i + 3];
      if (!nameLike(relationship) || comma?.token !== 'symbol' || comma.value !== ',') {
        i += 3;
        continue;
      }
      const reach = findReach(scope, relationship.value);
      const fieldToken = tokens[i + 4];
      if (reach !== undefined && nameLike(fieldToken)) {
        const field = findFormulaField(reach.far, fieldToken.value);
        if (field !== undefined) out.push({ token: i + 4, table: reach.far.ident, field: field.ident });
      }
      i += 5;
      continue;
    }
    if (!KEYWORDS.includes(token.value.toLowerCase())) {
      const field = findFormulaField(scope.table, token.value);
      if (field !== undefined) out.push({ token: i, table: scope.table.ident, field: field.ident });
    }
    i += 1;
  }
  return out;
}

export function formulaRefersTo(text: string, scope: TableDef | ScopeInput, table: string, field: string): boolean {
  const tokens = tokensOrNull(text);
  return tokens !== null && formulaReferences(tokens, scope).some((r) => r.table === table && r.field === field);
}

/** The relationships a formula summarises over, each once, the first spelling kept. */
export function summarisedRelationships(text: string): string[] {
  const tokens = tokensOrNull(text) ?? [];
  const out: string[] = [];
  tokens.forEach((token, i) => {
    const relationship = tokens[i + 2];
    if (token.token === 'name' && isSummaryName(token.value.toUpperCase()) && isOpen(tokens[i + 1]) && nameLike(relationship)) {
      const lower = relationship.value.toLowerCase();
      if (!out.some((name) => name.toLowerCase() === lower)) out.push(relationship.value);
    }
  });
  return out;
}

const BARE = /^[\p{L}_][\p{L}\p{N}_]*$/u;
const FUNCTIONS: readonly string[] = FUNCTION_NAMES;

/** A name as formula text writes it: bare when it can be, else in brackets with "]" doubled. */
export function quoteFormulaName(name: string): string {
  const bare = BARE.test(name) && !KEYWORDS.includes(name.toLowerCase()) && !FUNCTIONS.includes(name.toUpperCase());
  return bare ? name : `[${name.replaceAll(']', ']]')}]`;
}

/** The formula with every reference to the field written as its new name, or null when it names none. */
export function renameInFormula(text: string, scope: TableDef | ScopeInput, table: string, field: string, newName: string): string | null {
  const tokens = tokensOrNull(text);
  if (tokens === null) return null;
  const hits = formulaReferences(tokens, scope).filter((r) => r.table === table && r.field === field);
  if (hits.length === 0) return null;
  let out = '';
  let from = 0;
  for (const hit of hits) {
    const token = tokens[hit.token];
    if (token === undefined) continue;
    out += text.slice(from, token.at) + quoteFormulaName(newName);
    from = token.end;
  }
  return out + text.slice(from);
}

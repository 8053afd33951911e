// COUNTOF, SUMOF, AVERAGEOF, LEASTOF and GREATESTOF: a relationship's related records summarised.
import type { Value } from '../wire/protocol';
import { describeKind, findFormulaField, kindOfFieldType, type Kind } from './kinds';
import type { Piece } from './piece';
import { FormulaProblem, noSuchFieldProblem } from './problem';
import { findReach, pushOnce, type ParserState } from './scope';
import { describeToken } from './tokenize';
import { readValue, roundedDivision, writeValue, type FormulaRecord, type RunValue } from './runValue';
import { compareValues } from './piece';

type ExpectSymbol = (state: ParserState, symbol: string) => void;

function readName(state: ParserState, name: string, what: string, at: number): { text: string; at: number } {
  const token = state.tokens[state.at];
  if (token === undefined) throw new FormulaProblem(`${name} has no closing ')'`, at);
  state.at += 1;
  if (token.token === 'name' || token.token === 'text') return { text: token.value, at: token.at };
  throw new FormulaProblem(`${name} needs the name of ${what}, and this is '${describeToken(token)}'`, token.at);
}

function sameValue(a: Value | undefined, b: Value | undefined): boolean {
  if (a === undefined || b === undefined || a.type === 'null' || b.type === 'null') return false;
  return a.type === b.type && String(a.value) === String(b.value);
}

/** The summary call; the parser stands just after "(" and ends just after ")". */
export function compileSummary(state: ParserState, name: string, at: number, expectSymbol: ExpectSymbol): Piece {
  const relationship = readName(state, name, 'a relationship', at);
  const reach = findReach(state.scope, relationship.text);
  if (reach === undefined) {
    throw new FormulaProblem(
      `there is no relationship called '${relationship.text}' from '${state.scope.table.display_name}'. Join the tables in Schema first, and then a formula can summarise across it.`,
      relationship.at,
    );
  }
  let fieldIdent: string | null = null;
  let fieldKind: Kind = { name: 'integer' };
  let fieldName = '';
  if (name !== 'COUNTOF') {
    expectSymbol(state, ',');
    const written = readName(state, name, 'a field to summarise', at);
    const field = findFormulaField(reach.far, written.text);
    if (field === undefined) throw noSuchFieldProblem(written.text, reach.far.display_name, written.at);
    if (field.summarises === true) {
      throw new FormulaProblem(
        `'${field.display_name}' on ${reach.far.display_name} summarises other records itself, and ${name} can only summarise what is stored there. Summarise the fields it is worked out from instead.`,
        written.at,
        { key: 'formula.summaryOfSummary', params: { field: field.display_name, function: name, table: reach.far.display_name } },
      );
    }
    fieldIdent = field.ident;
    fieldKind = kindOfFieldType(field.field_type);
    fieldName = field.display_name;
  }
  expectSymbol(state, ')');

  const numeric = fieldKind.name === 'integer' || fieldKind.name === 'number' || fieldKind.name === 'money';
  let kind: Kind = fieldKind;
  if (name === 'SUMOF' && !numeric) {
    throw new FormulaProblem(`SUMOF adds numbers up, and '${fieldName}' holds ${describeKind(fieldKind)}`, at);
  }
  if (name === 'AVERAGEOF') {
    if (!numeric) throw new FormulaProblem(`AVERAGEOF needs numbers, and '${fieldName}' holds ${describeKind(fieldKind)}`, at);
    if (fieldKind.name !== 'money') kind = { name: 'number' };
  }
  if ((name === 'LEASTOF' || name === 'GREATESTOF') && fieldKind.name === 'boolean') {
    throw new FormulaProblem(`'${fieldName}' is a yes-or-no field, so it has no least or greatest`, at);
  }
  if (name === 'COUNTOF') kind = { name: 'integer' };

  pushOnce(state.summarises, reach.name);
  if (fieldIdent !== null) {
    const ident = fieldIdent;
    if (!state.readsFar.some(([t, f]) => t === reach.far.ident && f === ident)) state.readsFar.push([reach.far.ident, ident]);
  }
  for (const near of reach.near) if (near !== '_id') pushOnce(state.uses, near);

  const pairs = Math.min(reach.near.length, reach.far_fields.length);
  const farTable = reach.far.ident;
  const summarise = (values: RunValue[], count: number): RunValue => {
    const present = values.filter((v) => v !== null);
    switch (name) {
      case 'COUNTOF':
        return count;
      case 'SUMOF':
        if (fieldKind.name === 'money') return present.reduce<bigint>((s, v) => s + (v as bigint), 0n);
        return present.reduce<number>((s, v) => s + (v as number), 0);
      case 'AVERAGEOF': {
        if (present.length === 0) return null;
        if (fieldKind.name === 'money') {
          const sum = present.reduce<bigint>((s, v) => s + (v as bigint), 0n);
          return roundedDivision(sum, BigInt(present.length));
        }
        return present.reduce<number>((s, v) => s + (v as number), 0) / present.length;
      }
      default: {
        if (present.length === 0) return null;
        const least = name === 'LEASTOF';
        return present.reduce((best, v) => {
          const order = compareValues(v, best);
          return (least ? order < 0 : order > 0) ? v : best;
        });
      }
    }
  };
  const resultKind = kind;
  return {
    kind,
    run: (c) => {
      if (c.load === null) return null;
      const records = c.load(farTable);
      if (records === null) return null;
      const near = reach.near.slice(0, pairs).map((ident) => c.record[ident]);
      const related: FormulaRecord[] =
        pairs === 0 || near.some((v) => v === undefined || v.type === 'null')
          ? []
          : records.filter((r) => reach.far_fields.slice(0, pairs).every((ident, i) => sameValue(r[ident], near[i])));
      const values = fieldIdent === null ? [] : related.map((r) => readValue(r[fieldIdent ?? ''], fieldKind));
      const result = summarise(values, related.length);
      return readValue(writeValue(result, resultKind), resultKind);
    },
  };
}

// The page checker's own interfaces: compiling against a small table, its messages, and the text tools.
import { describe, expect, it, vi } from 'vitest';
import { giveServices, resetHost } from '../testing/fakeHost';
import { fireEvent, render, screen } from '@testing-library/svelte';
import type { FieldDef, TableDef } from '../wire/protocol';
import { t } from '../i18n';
import FormulaHelp from '../ui/FormulaHelp.svelte';
import { fieldDef, tableDef } from '../testing/records';
import {
  checkFormula,
  compileFormula,
  evaluateFormula,
  formulaRefersTo,
  FormulaProblem,
  MAX_FORMULA_LENGTH,
  quoteFormulaName,
  renameInFormula,
  summarisedRelationships,
  type FormulaRecord,
  type ScopeInput,
} from './index';

const field = (ident: string, display_name: string, field_type: FieldDef['field_type'], extra: Partial<FieldDef> = {}): FieldDef =>
  fieldDef({
    ident,
    display_name,
    field_type,
    ...extra,
  });

const invoices: TableDef = tableDef({
  ident: 'invoices',
  display_name: 'Invoices',
  fields: [
    field('price', 'Price', { kind: 'decimal', scale: 2, currency: null }),
    field('qty', 'Qty', { kind: 'integer' }),
    field('due', 'Due', { kind: 'date' }),
    field('stamp', 'Stamp', { kind: 'timestamp' }),
    field('groesse', 'Größe', { kind: 'integer' }),
    field('total', 'Total', { kind: 'decimal', scale: 2, currency: null }, { calculated: true }),
    field('customer', 'Customer', { kind: 'integer' }),
  ],
});

const lines: TableDef = tableDef({
  ident: 'lines',
  display_name: 'Lines',
  fields: [field('invoice', 'Invoice', { kind: 'integer' }), field('amount', 'Amount', { kind: 'decimal', scale: 2, currency: null })],
});

const scope: ScopeInput = {
  table: invoices,
  reachable: [{ name: 'Lines', far: lines, near: ['_id'], far_fields: ['invoice'] }],
};

const record: FormulaRecord = {
  _id: { type: 'integer', value: 1 },
  price: { type: 'decimal', value: '10.00' },
  qty: { type: 'integer', value: 4 },
  due: { type: 'date', value: '2024-02-28' },
};

function problemOf(text: string, where: TableDef | ScopeInput = scope): FormulaProblem {
  try {
    compileFormula(text, where);
  } catch (e) {
    if (e instanceof FormulaProblem) return e;
    throw e;
  }
  throw new Error(`${text} compiled`);
}

describe('compiling on the page', () => {
  it('works values out by the engine rules', () => {
    const value = (text: string, r: FormulaRecord = record) => compileFormula(text, scope).run(r);
    expect(value('[Qty] / 0')).toEqual({ type: 'null' });
    expect(value('[Price] / 3')).toEqual({ type: 'decimal', value: '3.33' });
    expect(value('[Price] / 3', { price: { type: 'decimal', value: '20.00' } })).toEqual({ type: 'decimal', value: '6.67' });
    expect(value('[Price] = 12.5', { price: { type: 'decimal', value: '12.50' } })).toEqual({ type: 'boolean', value: true });
    expect(value('[Due] + 1')).toEqual({ type: 'date', value: '2024-02-29' });
    expect(value('[Due] + 1', { due: { type: 'date', value: '9999-12-31' } })).toEqual({ type: 'null' });
    expect(value('TEXT(2.5 * 2)')).toEqual({ type: 'text', value: '5' });
    expect(value('TEXT(0.00001 * 1)')).toEqual({ type: 'text', value: '1.0e-05' });
    expect(value('[Qty] * 9007199254740992')).toEqual({ type: 'integer', value: '36028797018963968' });
  });

  it('gives null, as the engine does, for whole numbers and amounts beyond 64 bits', () => {
    const value = (text: string) => compileFormula(text, scope).run(record);
    expect(value('[Qty] * 9223372036854775807')).toEqual({ type: 'null' });
    expect(value('-[Qty] * 9223372036854775807')).toEqual({ type: 'null' });
    expect(value('[Price] * 100000000000000000')).toEqual({ type: 'null' });
    expect(value('[Price] * 1000000000000000')).toEqual({ type: 'decimal', value: '10000000000000000.00' });
  });

  it('keeps a written number inside brackets and lets any two date-like kinds compare', () => {
    expect(compileFormula('[Price] * (1.5)', scope).run(record)).toEqual({ type: 'decimal', value: '15.00' });
    expect(compileFormula('[Price] / (2)', scope).describes).toBe('an amount');
    expect(compileFormula('[Due] = [Stamp]', scope).describes).toBe('yes or no');
    expect(compileFormula('12345678901234567890', scope).describes).toBe('a whole number');
  });

  it('finds fields by Unicode letter case and reads worked-out fields only when allowed', () => {
    expect(compileFormula('GRÖßE + größe', scope).uses).toEqual(['groesse']);
    expect(problemOf('[Total]').said).toEqual({ key: 'formula.workedOut', params: { field: 'Total' } });
    expect(compileFormula('[Total]', invoices, { readsWorkedOut: true }).describes).toBe('an amount');
  });

  it('gives MIN and MAX one message for both refusals', () => {
    expect(problemOf('MIN([Price], 0)').message).toBe('MIN compares two things of the same sort, and these are an amount and a whole number');
    expect(problemOf('MAX([Price], [Due])').message).toBe('MAX compares two things of the same sort, and these are an amount and a date');
  });

  it('counts positions in UTF-16 code units', () => {
    expect(problemOf("'😀' & [Nope]").at).toBe(7);
    const long = '😀'.repeat(MAX_FORMULA_LENGTH + 1);
    const tooLong = problemOf(long);
    expect(tooLong.message).toBe(`this formula is too long: a formula can hold at most ${MAX_FORMULA_LENGTH} characters`);
    expect(tooLong.at).toBe(2 * MAX_FORMULA_LENGTH);
    expect(compileFormula(`'${'a'.repeat(MAX_FORMULA_LENGTH - 2)}'`, scope).describes).toBe('text');
  });

  it('summarises related records through the loader, and gives null without one', () => {
    const related = [
      { invoice: { type: 'integer', value: 1 }, amount: { type: 'decimal', value: '2.50' } },
      { invoice: { type: 'integer', value: 1 }, amount: { type: 'decimal', value: '1.25' } },
      { invoice: { type: 'integer', value: 2 }, amount: { type: 'decimal', value: '9.00' } },
    ] satisfies FormulaRecord[];
    const load = (table: string) => (table === 'lines' ? related : null);
    const sum = compileFormula('SUMOF(lines, Amount)', scope);
    expect(sum.summarises).toEqual(['Lines']);
    expect(sum.readsFar).toEqual([['lines', 'amount']]);
    expect(sum.run(record, load)).toEqual({ type: 'decimal', value: '3.75' });
    expect(compileFormula('AVERAGEOF(Lines, Amount)', scope).run(record, load)).toEqual({ type: 'decimal', value: '1.88' });
    expect(sum.run(record)).toEqual({ type: 'null' });
    const none: FormulaRecord = { _id: { type: 'integer', value: 7 } };
    expect(sum.run(none, load)).toEqual({ type: 'decimal', value: '0.00' });
    expect(compileFormula('AVERAGEOF(Lines, Amount)', scope).run(none, load)).toEqual({ type: 'null' });
    expect(compileFormula('COUNTOF(Lines)', scope).run({ _id: { type: 'null' } }, load)).toEqual({ type: 'integer', value: 0 });
  });

  it('maps the result kind to the field type it is stored as', () => {
    expect(compileFormula('[Price] * 2', scope).field_type).toEqual({ kind: 'decimal', scale: 2, currency: null });
    expect(compileFormula("'a'", scope).field_type).toEqual({ kind: 'text', max_len: null });
    expect(compileFormula('[Stamp]', scope).field_type).toEqual({ kind: 'timestamp' });
  });
});

describe('checking as a person types', () => {
  it('answers the meaning, or the engine key and params that the catalogues render', () => {
    const works = checkFormula('[Qty] * 2', scope);
    expect(works.ok && works.formula.describes).toBe('a whole number');
    const refused = checkFormula('[Nope] + 1', scope);
    expect(refused.ok).toBe(false);
    if (refused.ok) return;
    expect(refused.problem.key).toBe('engine.formula.noSuchField');
    expect(t(refused.problem.key ?? '', refused.problem.params)).toBe(refused.problem.message);
    const plain = checkFormula('1 +', scope);
    expect(plain.ok || plain.problem).toEqual({ key: null, params: {}, message: 'the formula stops before it says anything', at: 2 });
  });

  it('works a formula out at once, and treats one that does not compile as absent', () => {
    expect(evaluateFormula('[Qty] > 3', scope, record)).toEqual({ type: 'boolean', value: true });
    expect(evaluateFormula('[Qty] > ', scope, record)).toBeNull();
  });
});

describe('the text of formulas', () => {
  it('quotes names only when they cannot stand bare', () => {
    expect(['Sum of', 'total', 'Left', 'Größe', 'and', '', 'a]b', '1st', '_x'].map(quoteFormulaName)).toEqual([
      '[Sum of]',
      'total',
      '[Left]',
      'Größe',
      '[and]',
      '[]',
      '[a]]b]',
      '[1st]',
      '_x',
    ]);
  });

  it('renames with positions in UTF-16 code units and writes non-ASCII names bare', () => {
    expect(renameInFormula("'😀' & [Qty]", scope, 'invoices', 'qty', 'Menge')).toBe("'😀' & Menge");
    expect(renameInFormula('[Qty] * 2', scope, 'invoices', 'qty', 'Größe neu')).toBe('[Größe neu] * 2');
    expect(renameInFormula('SUMOF(Lines, Amount) + [Qty]', scope, 'lines', 'amount', 'Net')).toBe('SUMOF(Lines, Net) + [Qty]');
    expect(renameInFormula("'open", scope, 'invoices', 'qty', 'X')).toBeNull();
  });

  it('names the relationships summarised once each, and no field when the text does not tokenize', () => {
    expect(summarisedRelationships('SUMOF(Orders, Total) + COUNTOF(orders)')).toEqual(['Orders']);
    expect(summarisedRelationships("COUNTOF('open")).toEqual([]);
    expect(formulaRefersTo("[Qty] & 'open", scope, 'invoices', 'qty')).toBe(false);
    expect(formulaRefersTo('[Qty] + 1', scope, 'invoices', 'qty')).toBe(true);
  });
});

describe('FormulaHelp', () => {
  it('opens the guide to formulas at the section for where the formula is written', async () => {
    const open = vi.fn(async () => undefined);
    giveServices({ linkOpener: { open, openLink: open } });
    render(FormulaHelp, { target: document.body.appendChild(document.createElement('div')), props: { part: 'rules' } });
    const link = screen.getByRole('button', { name: 'Formula help' });
    expect(link).toHaveAttribute('title', 'Open the guide to formulas in your browser');
    expect(link).toHaveAttribute('data-test', 'formula-help-rules');
    await fireEvent.click(link);
    expect(open).toHaveBeenCalledWith('https://velkora.app/velkora/velkora-help#formula-rules');
    resetHost();
  });
});

// Drop checks and the older forms of finds and steps, on the cases an older host or desk meets.
import { describe, expect, it } from 'vitest';
import type { Find, TableDef, Variable } from '../wire/protocol';
import type { Form, Report, Step } from '../wire/generated/commands';
import {
  criterionNote,
  findNote,
  hostDroppedFieldSettings,
  hostDroppedFieldStyles,
  hostDroppedMacroKey,
  hostDroppedTextSize,
  hostDroppedWebPageSteps,
  markVariableFind,
  olderFormOfCriterion,
  olderFormOfFind,
  olderFormOfSteps,
  undoOlderFind,
  tableWithVariables,
  testAllowsVariable,
  variableForMissingField,
} from './olderComputers';

const at = { x: 0, y: 0, w: 4, h: 1 };
const fieldItem = (extra: Record<string, unknown>) =>
  ({
    item: 'field',
    field: 'f',
    at,
    label: null,
    label_at: 'above',
    style_name: null,
    via: null,
    read_only: false,
    label_width: 'third',
    ...extra,
  }) as Form['items'][number];
const form = (...items: Form['items']) => ({ name: 'F', width: 96, items, when_opened: null, when_new: null }) as Form;

describe('drop checks', () => {
  it('notices a dropped text style; null counts as none', () => {
    const sent = form(fieldItem({ style_name: 'Big' }));
    expect(hostDroppedFieldStyles(sent, form(fieldItem({})))).toBe(true);
    expect(hostDroppedFieldStyles(sent, form(fieldItem({ style_name: undefined })))).toBe(true);
    expect(hostDroppedFieldStyles(sent, form(fieldItem({ style_name: 'Big' })))).toBe(false);
    expect(hostDroppedFieldStyles(sent, form())).toBe(false); // a missing answered item does not count
  });
  it('a label on the left without a width never counts as dropped', () => {
    const sent = form(fieldItem({ label_at: 'left', label_width: undefined }));
    expect(hostDroppedFieldSettings(sent, form(fieldItem({ label_width: 'third' })))).toBe(false);
    expect(hostDroppedFieldSettings(form(fieldItem({ label_at: 'left', label_width: 'fit' })), form(fieldItem({})))).toBe(true);
    expect(hostDroppedFieldSettings(form(fieldItem({ read_only: true })), form(fieldItem({})))).toBe(true);
  });
  it('a web-page step answered as a plain export', () => {
    const sent: Step[] = [{ step: 'export_records', web_page: { report: 'R', path: '/p.html' } }];
    expect(hostDroppedWebPageSteps(sent, [{ step: 'export_records', web_page: null }])).toBe(true);
    expect(hostDroppedWebPageSteps(sent, sent)).toBe(false);
  });
  it('a text size a certificate never shows', () => {
    const list = { name: 'R', text_pt: 12, layout: { layout: 'list' } } as unknown as Report;
    const cert = { name: 'R', text_pt: 12, layout: { layout: 'certificate', form: form() } } as unknown as Report;
    const bare = (r: Report) => ({ ...r, text_pt: null }) as Report;
    expect(hostDroppedTextSize(list, bare(list))).toBe(true);
    expect(hostDroppedTextSize(cert, bare(cert))).toBe(false);
  });
  it('a macro key', () => {
    expect(hostDroppedMacroKey({ key: 'F7' }, { key: null })).toBe(true);
    expect(hostDroppedMacroKey({ key: null }, { key: null })).toBe(false);
  });
});

const rate: Variable = { ident: '_var_rate', name: 'Rate', field_type: { kind: 'integer' } } as Variable;
const total: Variable = { ident: '_var_total', name: 'total', field_type: { kind: 'integer' } } as Variable;
const table: TableDef = {
  ident: 't',
  display_name: 'T',
  fields: [{ ident: 'f', display_name: 'Amount', field_type: { kind: 'integer' }, display_order: 3 }],
  unique_together: [],
  rights: { create: true, update: true, delete: true },
} as unknown as TableDef;

describe('variable forms', () => {
  it('a contains criterion becomes is with the note, its test kept beside it', () => {
    const c = { field: 'f', variable: '_var_rate', test: 'contains', value: 'x' } as unknown as Find['requests'][number]['criteria'][number];
    expect(olderFormOfCriterion(c, criterionNote('Rate'))).toEqual({
      field: 'f',
      variable: '_var_rate',
      test: 'is',
      value: { type: 'text', value: criterionNote('Rate') },
      variable_test: { test: 'contains', value: criterionNote('Rate') },
    });
    const is = { field: 'f', variable: '_var_rate', test: 'is', value: { type: 'integer', value: 1 } } as unknown as typeof c;
    expect('variable_test' in olderFormOfCriterion(is, 'n')).toBe(false);
  });
  it('the find note goes only into requests without a variable', () => {
    const find = {
      requests: [
        { criteria: [{ field: 'f', variable: '_var_rate', test: 'is', value: { type: 'text', value: 'x' } }], omit: false },
        { criteria: [{ field: 'f', test: 'empty' }], omit: false },
      ],
    } as unknown as Find;
    const marked = markVariableFind(find);
    expect(marked.requests[0]!.criteria).toHaveLength(1);
    expect(marked.requests[1]!.criteria[1]).toEqual({ field: 'f', test: 'is', value: { type: 'text', value: findNote } });
  });
  it('an omit request alone gets a new request holding only the note', () => {
    const find = {
      requests: [{ criteria: [{ field: 'f', variable: '_var_rate', test: 'is', value: { type: 'text', value: 'x' } }], omit: true }],
    } as unknown as Find;
    const marked = markVariableFind(find);
    expect(marked.requests).toHaveLength(2);
    expect(marked.requests[1]).toEqual({ criteria: [{ field: 'f', test: 'is', value: { type: 'text', value: findNote } }], omit: false });
  });
  it('making the older form twice gives the same find', () => {
    const find = {
      requests: [
        { criteria: [{ field: 'f', variable: '_var_rate', test: 'more_than', value: { type: 'integer', value: 1 } }], omit: false },
        { criteria: [{ field: 'f', test: 'empty' }], omit: false },
      ],
    } as unknown as Find;
    const once = olderFormOfFind(find, () => 'Rate');
    expect(olderFormOfFind(once, () => 'Rate')).toEqual(once);
  });
  it('undoing the older form keeps an empty request the note filled, and drops the one it made', () => {
    const rate = { field: 'f', variable: '_var_rate', test: 'is', value: { type: 'integer', value: 1 } };
    const find = {
      requests: [
        { criteria: [rate], omit: false },
        { criteria: [], omit: false },
      ],
    } as unknown as Find;
    expect(undoOlderFind(olderFormOfFind(find, () => 'Rate')).requests.map((r) => r.criteria.length)).toEqual([1, 0]);
    const omitOnly = { requests: [{ criteria: [rate], omit: true }] } as unknown as Find;
    expect(undoOlderFind(olderFormOfFind(omitOnly, () => 'Rate')).requests).toHaveLength(1);
  });
  it('a step setting a variable is wrapped once with its note', () => {
    const steps: Step[] = [{ step: 'set_field', field: '_var_total', formula: ' 1 + 2 ' }, { step: 'show_all' }];
    const older = olderFormOfSteps(steps, table, [total]);
    expect(older[0]).toEqual({
      step: 'only_if',
      when: '"Update to Velkora 1.7.4: the step \u201cSet a field\u201d sets the variable \'total\' to 1 + 2." = ""',
      variable_step: steps[0],
    });
    expect(older[1]).toEqual({ step: 'show_all' });
    expect(olderFormOfSteps(older, table, [total])).toEqual(older);
  });
  it('variables are fields of the table, numbered on after the last', () => {
    const wide = tableWithVariables(table, [rate, total]);
    expect(wide.fields.map((f) => [f.ident, f.display_order])).toEqual([
      ['f', 3],
      ['_var_rate', 4],
      ['_var_total', 5],
    ]);
    expect(tableWithVariables(table, [])).toBe(table);
    expect(testAllowsVariable('between')).toBe(false);
    expect(testAllowsVariable('contains')).toBe(true);
    expect(variableForMissingField({ key: 'formula.noSuchField', params: { field: ' rate ' } }, [rate])).toBe(rate);
    expect(variableForMissingField({ key: 'formula.other', params: { field: 'Rate' } }, [rate])).toBeNull();
  });
});

// Working with computers of an older version: noticing what an older host dropped from a saved
// design, and the forms of finds, texts and steps that an older computer reads harmlessly.
import type { Criterion, FieldDef, Find, TableDef, Variable } from '../wire/protocol';
import type { Form, Report, Step } from '../wire/generated/commands';
import { formulaReferences, tokenizeFormula } from '../formula';

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const given = (v: unknown) => v !== undefined && v !== null;
const itemsOf = (form: unknown): Rec[] => (isRec(form) && Array.isArray(form.items) ? form.items.filter(isRec) : []);

// ---- Drop checks: what was sent against what the host answered, item by item ----

function pairs<T>(sent: T[], answered: T[]): [T, T][] {
  return sent.flatMap((s, i) => (i < answered.length ? [[s, answered[i] as T] as [T, T]] : []));
}

export function hostDroppedFieldStyles(sent: Form, answered: Form): boolean {
  return pairs(itemsOf(sent), itemsOf(answered)).some(
    ([s, a]) => s.item === 'field' && typeof s.style_name === 'string' && s.style_name !== '' && a.item === 'field' && !given(a.style_name),
  );
}

const widthOf = (item: Rec) => (given(item.label_width) ? item.label_width : 'third');

export function hostDroppedFieldSettings(sent: Form, answered: Form): boolean {
  return pairs(itemsOf(sent), itemsOf(answered)).some(([s, a]) => {
    if (s.item !== 'field' || a.item !== 'field') return false;
    if (s.read_only === true && a.read_only !== true) return true;
    return s.label_at === 'left' && widthOf(s) !== 'third' && widthOf(a) === 'third';
  });
}

export function hostDroppedPanelSettings(sent: Form, answered: Form): boolean {
  return pairs(itemsOf(sent), itemsOf(answered)).some(
    ([s, a]) => s.item === 'related' && a.item === 'related' && ((given(s.sort) && !given(a.sort)) || (s.read_only === true && a.read_only !== true)),
  );
}

function buttonSteps(form: unknown): Rec[] {
  return itemsOf(form).flatMap((i) => (i.item === 'button' && Array.isArray(i.steps) ? i.steps.filter(isRec) : []));
}

/** Over a macro's steps, or over the steps of all buttons of a form in item order. */
export function hostDroppedWebPageSteps(sent: Step[] | Form, answered: Step[] | Form): boolean {
  const list = (x: Step[] | Form) => (Array.isArray(x) ? x.filter(isRec) : buttonSteps(x));
  return pairs(list(sent), list(answered)).some(
    ([s, a]) => s.step === 'export_records' && given(s.web_page) && a.step === 'export_records' && !given(a.web_page),
  );
}

const layoutOf = (r: Report): Rec => (isRec(r.layout) ? r.layout : {});
const isCertificate = (r: Report) => layoutOf(r).layout === 'certificate';

export function hostDroppedTextSize(sent: Report, answered: Report): boolean {
  return !isCertificate(sent) && given(sent.text_pt) && !given(answered.text_pt);
}

export function hostDroppedCertificateStyles(sent: Report, answered: Report): boolean {
  return isCertificate(sent) && isCertificate(answered) && hostDroppedFieldStyles(layoutOf(sent).form as Form, layoutOf(answered).form as Form);
}

export function hostDroppedWebTemplate(sent: Report, answered: Report): boolean {
  return given(sent.web_template) && !given(answered.web_template);
}

export function hostDroppedFoundSet(sent: Report, answered: Report): boolean {
  return sent.found_set === true && answered.found_set !== true;
}

export function hostDroppedMacroKey(sent: { key?: string | null }, answered: { key?: string | null }): boolean {
  return given(sent.key) && !given(answered.key);
}

// ---- Variable forms ----

export const versionNote = 'needs Velkora 1.7.4';
export const findNote = '(this find uses a variable: needs Velkora 1.7.4)';
export const textItemNote = (name: string) => `${name} (a variable: ${versionNote})`;
export const criterionNote = (name: string) => `(the variable \u201c${name}\u201d: ${versionNote})`;

const stepNotePrefix = 'Update to Velkora 1.7.4:';
const stepNoteEnding = '. It reads a variable.';

/** A text literal of the formula language: every double quote doubled, the whole in double quotes. */
export function formulaTextLiteral(text: string): string {
  return `"${text.replaceAll('"', '""')}"`;
}

const textValue = (text: string) => ({ type: 'text' as const, value: text });
const plainTests = ['contains', 'starts_with', 'ends_with', 'matches'];
const keptTests = ['between', 'empty', 'not_empty'];

function testOf(c: Rec): Rec {
  if (isRec(c.variable_test)) return c.variable_test;
  const { field: _f, via: _v, variable: _w, variable_test: _t, ...test } = c;
  return test;
}

export function olderFormOfCriterion(criterion: Criterion, note: string): Criterion {
  const c = criterion as unknown as Rec;
  const real = testOf(c);
  const { variable_test: _old, test: _test, value: _value, ...rest } = c;
  const out: Rec = { ...rest, test: 'is', value: textValue(note) };
  const name = real.test as string;
  if (name !== 'is') {
    if (plainTests.includes(name)) out.variable_test = { test: name, value: note };
    else if (keptTests.includes(name)) out.variable_test = real;
    else out.variable_test = { test: name, value: textValue(note) };
  }
  return out as Criterion;
}

const usesVariable = (c: Rec) => given(c.variable);

export function markVariableFind(find: Find): Find {
  const requests = find.requests;
  const first = requests.flatMap((r) => r.criteria).find((c) => usesVariable(c as unknown as Rec));
  if (!first) return find;
  const mark = { field: first.field, test: 'is', value: textValue(findNote) } as Criterion;
  if (requests.every((r) => r.omit)) return { ...find, requests: [...requests, { criteria: [mark], omit: false }] };
  return {
    ...find,
    requests: requests.map((r) => (r.omit || r.criteria.some((c) => usesVariable(c as unknown as Rec)) ? r : { ...r, criteria: [...r.criteria, mark] })),
  };
}

/** The criterion a find that uses a variable carries to tell an older computer so; it compares nothing. */
export const isFindMark = (c: Criterion): boolean =>
  !given(c.variable) && !given(c.via) && c.test === 'is' && c.value.type === 'text' && c.value.value === findNote;

/** Undoes an earlier older form: find notes out, real tests back, the request a note made dropped. */
export function undoOlderFind(find: Find): Find {
  const isMark = (c: Rec) => isFindMark(c as unknown as Criterion);
  const requests = find.requests.map((r) => {
    const criteria = r.criteria
      .map((c) => c as unknown as Rec)
      .filter((c) => !isMark(c))
      .map((c) => {
        if (!isRec(c.variable_test)) return c;
        const { variable_test, test: _t, value: _v, ...own } = c;
        return { ...own, ...variable_test };
      }) as unknown as Criterion[];
    return { request: { ...r, criteria }, emptied: r.criteria.length > 0 && criteria.length === 0 };
  });
  // A request the notes alone filled was empty before; it goes only when no normal request is
  // left, since then it is the one the note made for a find of omit requests alone.
  const kept = requests.some((r) => !r.request.omit && !r.emptied) ? requests : requests.filter((r) => !r.emptied);
  return { ...find, requests: kept.map((r) => r.request) };
}

export function olderFormOfFind(find: Find, nameOf: (ident: string) => string): Find {
  const any = find.requests.some((r) => r.criteria.some((c) => usesVariable(c as unknown as Rec)));
  if (!any) return find;
  const plain = undoOlderFind(find);
  const noted: Find = {
    ...plain,
    requests: plain.requests.map((r) => ({
      ...r,
      criteria: r.criteria.map((c) => (c.variable ? olderFormOfCriterion(c, criterionNote(nameOf(c.variable))) : c)),
    })),
  };
  return markVariableFind(noted);
}

export function variableAsField(variable: Variable, displayOrder: number): FieldDef {
  return {
    ident: variable.ident,
    display_name: variable.name,
    field_type: variable.field_type,
    required: false,
    unique: false,
    display_order: displayOrder,
    calculated: false,
    formula: null,
    summarises: false,
    default_value: null,
    rules: [],
    formatting: [],
    read_only: false,
  };
}

export function tableWithVariables(table: TableDef, variables: Variable[]): TableDef {
  if (variables.length === 0) return table;
  const highest = table.fields.reduce((m, f) => Math.max(m, Number(f.display_order)), 0);
  return { ...table, fields: [...table.fields, ...variables.map((v, i) => variableAsField(v, highest + i + 1))] };
}

export function testAllowsVariable(test: string): boolean {
  return !keptTests.includes(test);
}

export function variableForMissingField(problem: { key: string; params?: Record<string, unknown> }, variables: Variable[]): Variable | null {
  if (problem.key !== 'formula.noSuchField') return null;
  const name = String(problem.params?.field ?? '')
    .trim()
    .toLowerCase();
  return variables.find((v) => v.name.trim().toLowerCase() === name) ?? null;
}

function innerStep(step: Step): Step {
  let s: Step = step;
  while (s.step === 'only_if' && s.variable_step) s = s.variable_step;
  return s;
}

function formulaVariables(formula: string, table: TableDef): string[] {
  try {
    const refs = formulaReferences(tokenizeFormula(formula), table);
    return refs.filter((r) => r.table === table.ident && r.field.startsWith('_var_')).map((r) => r.field);
  } catch {
    return [];
  }
}

export function variablesOfStep(step: Step, table: TableDef, variables: Variable[]): string[] {
  const s = innerStep(step) as Rec;
  const scope = tableWithVariables(table, variables);
  const out: string[] = [];
  const add = (ident: string) => {
    if (!out.includes(ident)) out.push(ident);
  };
  if (['set_field', 'fill_field', 'sort_by', 'go_to_field'].includes(s.step as string) && String(s.field).startsWith('_var_')) {
    add(String(s.field));
  }
  const formulas = [s.formula, s.when].filter((f): f is string => typeof f === 'string');
  if (['set_field', 'fill_field', 'show_message', 'open_link', 'only_if', 'run_macro_if'].includes(s.step as string)) {
    for (const f of formulas) formulaVariables(f, scope).forEach(add);
  }
  return out;
}

function stepNote(step: Step, table: TableDef, variables: Variable[]): string {
  const fieldName = (ident: string) => table.fields.find((f) => f.ident === ident)?.display_name ?? ident;
  const variableName = (ident: string) => variables.find((v) => v.ident === ident)?.name ?? ident;
  switch (step.step) {
    case 'set_field':
      return step.field.startsWith('_var_')
        ? `${stepNotePrefix} the step \u201cSet a field\u201d sets the variable '${variableName(step.field)}' to ${step.formula.trim()}.`
        : `${stepNotePrefix} the step \u201cSet a field\u201d sets '${fieldName(step.field)}' to ${step.formula.trim()}${stepNoteEnding}`;
    case 'only_if':
      return `${stepNotePrefix} the step \u201cOnly go on if\u201d tests ${step.when.trim()}${stepNoteEnding}`;
    case 'run_macro_if':
      return `${stepNotePrefix} the step \u201cRun a macro if\u201d runs '${step.then}' if ${step.when.trim()}${
        step.otherwise ? `, or else '${step.otherwise}'` : ''
      }${stepNoteEnding}`;
    case 'show_message':
      return `${stepNotePrefix} the step \u201cShow a message\u201d shows ${step.formula.trim()}${stepNoteEnding}`;
    case 'open_link':
      return `${stepNotePrefix} the step \u201cOpen a link\u201d opens ${step.formula.trim()}${stepNoteEnding}`;
    default:
      return `${stepNotePrefix} a step here uses a variable.`;
  }
}

export function olderFormOfSteps(steps: Step[], table: TableDef, variables: Variable[]): Step[] {
  return steps.map((outer) => {
    const inner = innerStep(outer);
    if (variablesOfStep(inner, table, variables).length === 0) return inner;
    const when = `${formulaTextLiteral(stepNote(inner, table, variables))} = ""`;
    return { step: 'only_if', when, variable_step: inner };
  });
}

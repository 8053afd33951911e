// Template files: the text a template is written as, with the lowest version that holds it, and the
// reader that refuses, before anything is built, a file that is not ours, too new or too large.
import { SaidError } from '../../engine/errors';
import { templateOrder, type AppTemplate, type TemplateTable } from './template';

export const format = 'velkora-template';
export const newestVersion = 8;

/** What a file may hold at most; a file past any of these is refused whole. */
export const limits = {
  characters: 5 * 1024 * 1024,
  tables: 200,
  fields: 500,
  joins: 500,
  styles: 200,
  finds: 1000,
  forms: 1000,
  reports: 1000,
  queries: 1000,
  macros: 1000,
  grids: 1000,
} as const;

type Rec = Record<string, unknown>;
const isRec = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

/** Every step list of a template: its macros', its exact forms' buttons' and its certificates' forms'. */
function stepLists(template: AppTemplate): unknown[][] {
  const lists: unknown[][] = [];
  for (const m of template.macros ?? []) lists.push(list(m.steps));
  const forms = [
    ...(template.forms ?? []).map((f) => f.exact),
    ...(template.reports ?? []).map((r) =>
      isRec(r.exact) && isRec(r.exact.layout) && r.exact.layout.layout === 'certificate' ? r.exact.layout.form : undefined,
    ),
  ];
  for (const form of forms) for (const item of list(isRec(form) ? form.items : [])) if (isRec(item) && item.item === 'button') lists.push(list(item.steps));
  return lists;
}

function anyStep(template: AppTemplate, test: (step: Rec) => boolean): boolean {
  return stepLists(template).some((steps) => steps.some((s) => isRec(s) && test(s)));
}

function formItems(template: AppTemplate): Rec[] {
  return (template.forms ?? []).flatMap((f) => list(isRec(f.exact) ? f.exact.items : []).filter(isRec));
}

function fields(template: AppTemplate): Rec[] {
  return template.tables.flatMap((t) => list(t.fields).filter(isRec));
}

function crosstabs(template: AppTemplate): Rec[] {
  return (template.reports ?? []).flatMap((r) => (isRec(r.exact) && isRec(r.exact.layout) && r.exact.layout.layout === 'crosstab' ? [r.exact.layout] : []));
}

function usesVariableStep(s: Rec): boolean {
  return (
    (s.step === 'only_if' && isRec(s.variable_step)) ||
    ((s.step === 'set_field' || s.step === 'fill_field') && typeof s.field === 'string' && s.field.startsWith('_var_'))
  );
}

/** The lowest version that can hold every feature the template uses. */
export function templateVersion(template: AppTemplate): number {
  if ((template.messages ?? []).length > 0) return 8;
  // A criterion compares with a variable when it names one; a value that reads "variable" is only a value.
  const findsCompareVariable = (template.finds ?? []).some(
    (f) =>
      isRec(f.exact) &&
      list(f.exact.requests)
        .filter(isRec)
        .some((r) => list(r.criteria).some((c) => isRec(c) && typeof c.variable === 'string')),
  );
  if (
    fields(template).some((f) => isRec(f.counts)) ||
    (template.variables ?? []).length > 0 ||
    anyStep(template, usesVariableStep) ||
    formItems(template).some((i) => i.item === 'text' && isRec(i.variable)) ||
    findsCompareVariable
  )
    return 7;
  if ((template.grids ?? []).length > 0 || anyStep(template, (s) => s.step === 'show_form' && typeof s.grid === 'string')) return 6;
  if (
    fields(template).some((f) => isRec(f.shown) && Object.keys(f.shown).length > 0) ||
    formItems(template).some((i) => i.item === 'field' && typeof i.via === 'string' && i.several === true) ||
    (template.reports ?? []).some((r) => isRec(r.exact) && r.exact.every_record === true) ||
    anyStep(template, (s) => s.step === 'open_table' && typeof s.app === 'string')
  )
    return 5;
  const more = (c: Rec) => list(c.more);
  if (
    crosstabs(template).some(
      (c) =>
        more(c).length >= 4 ||
        (c.side_by_side === true && more(c).length >= 1) ||
        (c.last_columns !== undefined && c.last_columns !== null) ||
        (c.row_totals !== undefined && c.row_totals !== null && c.row_totals !== 'total') ||
        c.shade_total_rows === true ||
        (isRec(c.cell) && c.cell.shade != null) ||
        more(c).some((m) => isRec(m) && m.shade != null),
    )
  )
    return 4;
  if (
    formItems(template).some((i) => i.item === 'field' && typeof i.via === 'string') ||
    fields(template).some((f) => isRec(f.type) && f.type.kind === 'decimal' && f.type.currency != null) ||
    fields(template).some((f) => list(f.rules).some((r) => isRec(r) && r.rule === 'one_of' && r.from != null)) ||
    crosstabs(template).some((c) => more(c).length >= 1) ||
    anyStep(template, (s) => s.step === 'find_again' || s.step === 'open_table' || (s.step === 'show_related' && typeof s.form === 'string'))
  )
    return 3;
  if (crosstabs(template).some((c) => list(c.down_inner).length > 0 || list(c.across_inner).length > 0)) return 2;
  return 1;
}

/** The file's text: `format` and `version` before the template's keys, two spaces a level, a line feed at the end. */
export function writeTemplateFile(template: AppTemplate): string {
  const out: Rec = { format, version: templateVersion(template) };
  for (const key of templateOrder) if (template[key] !== undefined) out[key] = template[key];
  return `${JSON.stringify(out, null, 2)}\n`;
}

const refuse = (key: string, params: Record<string, string | number> = {}) => new SaidError(`templateRefusal.file.${key}`, params);
const same = (name: string) => name.trim().toLowerCase();

function readTable(value: unknown, seen: Set<string>): TemplateTable {
  if (!isRec(value) || typeof value.name !== 'string' || !Array.isArray(value.fields)) throw refuse('badTable');
  const table = value.name;
  if (value.fields.length > limits.fields) throw refuse('tooMany.fields', { limit: limits.fields, table });
  const names = new Set<string>();
  for (const field of value.fields) {
    if (!isRec(field) || typeof field.name !== 'string' || field.name.trim() === '' || !isRec(field.type) || typeof field.type.kind !== 'string') {
      throw refuse('badField', { table });
    }
    if (names.has(same(field.name))) throw refuse('duplicateField', { table, field: field.name });
    names.add(same(field.name));
  }
  if (seen.has(same(table))) throw refuse('duplicateTable', { table });
  seen.add(same(table));
  return value as unknown as TemplateTable;
}

/**
 * Reads a template file, or refuses it with the reason. Every check and limit comes before anything is
 * sent anywhere, so a file that is refused changes nothing.
 */
export function readTemplateFile(text: string): AppTemplate {
  if (text.length > limits.characters) throw refuse('tooLarge');
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw refuse('notJson');
  }
  if (!isRec(value)) throw refuse('notTemplate');
  if (value.format !== format) throw refuse('notOurs');
  const version = value.version;
  if (typeof version !== 'number' || !Number.isInteger(version) || version < 1 || version > newestVersion) {
    throw refuse('newer', { version: typeof version === 'string' ? version : JSON.stringify(version ?? null) });
  }
  if (typeof value.name !== 'string' || value.name.trim() === '') throw refuse('noName');
  if (!Array.isArray(value.tables) || value.tables.length === 0) throw refuse('noTables');
  if (value.tables.length > limits.tables) throw refuse('tooMany.tables', { limit: limits.tables });
  const seen = new Set<string>();
  const tables = value.tables.map((table) => readTable(table, seen));
  for (const key of ['joins', 'styles', 'finds', 'forms', 'reports', 'queries', 'macros', 'grids'] as const) {
    const held = value[key];
    if (Array.isArray(held) && held.length > limits[key]) throw refuse(`tooMany.${key}`, { limit: limits[key] });
  }
  for (const report of list(value.reports)) {
    const exact = isRec(report) ? report.exact : null;
    if (!isRec(exact) || exact.text_pt === undefined || exact.text_pt === null) continue;
    const size = exact.text_pt;
    const certificate = isRec(exact.layout) && exact.layout.layout === 'certificate';
    if (typeof size !== 'number' || !Number.isInteger(size) || size < 6 || size > 24 || certificate) {
      const name = isRec(report) && typeof report.name === 'string' ? report.name : typeof exact.name === 'string' ? exact.name : '';
      throw refuse('badTextSize', { report: name, low: 6, high: 24 });
    }
  }
  const template: AppTemplate = {
    key: typeof value.key === 'string' ? value.key : 'file',
    name: value.name,
    description: typeof value.description === 'string' ? value.description : '',
    tables,
    joins: Array.isArray(value.joins) ? (value.joins as AppTemplate['joins']) : [],
  };
  for (const key of ['styles', 'finds', 'forms', 'reports', 'queries', 'macros', 'grids', 'variables', 'messages'] as const) {
    if (Array.isArray(value[key])) (template as unknown as Rec)[key] = value[key];
  }
  return template;
}

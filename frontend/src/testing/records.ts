// Whole engine records for the page tests: a test names what it is about, and every member it leaves
// out takes the value the engine writes for a plain record (no rules, no looks, every right).
import type { Audit, FieldDef, FieldType, FieldTypeInput, Row, RowPage, Rule, RuleInput, TableDef, TableSummary, Value, Whole } from '../wire/protocol';
import type { Find, Form, Grid, Macro, MessageTable, Query, Report, ReportInput, RunReport, SavedFind } from '../wire/generated/commands';
import type { OpenReport } from '../wire/generated/windowCommands';

/** A field type as the engine writes it, from one that may leave out what the engine defaults. */
export function fieldType(type: FieldTypeInput): FieldType {
  if (type.kind === 'text') return { kind: 'text', max_len: type.max_len ?? null };
  if (type.kind === 'decimal') {
    const currency = type.currency;
    if (!currency) return { kind: 'decimal', scale: type.scale, currency: null };
    return {
      kind: 'decimal',
      scale: type.scale,
      currency: { symbol: currency.symbol, after: currency.after ?? false, places: currency.places ?? 2, brackets: currency.brackets ?? false },
    };
  }
  return type;
}

export type FieldGiven = Partial<Omit<FieldDef, 'field_type' | 'rules'>> & { ident: string; field_type?: FieldTypeInput; rules?: RuleInput[] };

/** A rule as the engine writes it back. */
export function rule(given: RuleInput): Rule {
  if (given.rule === 'between') return { rule: 'between', from: given.from ?? null, to: given.to ?? null };
  if (given.rule !== 'one_of') return given;
  const { from, ...list } = given;
  if (!from) return { ...list, several: list.several ?? false, from: null };
  return {
    ...list,
    several: list.several ?? false,
    from: { table: from.table, field: from.field, when: from.when ?? null, order_by: from.order_by ?? null, only: from.only ?? false },
  };
}

/** A field of the table: a text field named after its ident unless the test says otherwise. */
export function fieldDef(given: FieldGiven): FieldDef {
  const { field_type = { kind: 'text' }, rules = [], ...rest } = given;
  return {
    display_name: given.ident,
    required: false,
    unique: false,
    display_order: 0,
    calculated: false,
    formula: null,
    summarises: false,
    default_value: null,
    formatting: [],
    read_only: false,
    ...rest,
    field_type: fieldType(field_type),
    rules: rules.map((r) => rule(r)),
  };
}

export type TableGiven = Partial<Omit<TableDef, 'fields'>> & { ident: string; fields?: (FieldDef | FieldGiven)[] };

/** A table whose caller may do everything, with the fields given. */
export function tableDef(given: TableGiven): TableDef {
  const { fields = [], ...rest } = given;
  return {
    display_name: given.ident,
    unique_together: [],
    rights: { create: true, update: true, delete: true },
    ...rest,
    fields: fields.map((f) => fieldDef(f)),
  };
}

/** A table as the list of tables names it. */
export function tableSummary(given: Partial<TableSummary> & { ident: string }): TableSummary {
  return { display_name: given.ident, field_count: 0, folder: null, ...given };
}

/** Audit columns the table lacks or that hold nothing. */
export function audit(given: Partial<Audit> = {}): Audit {
  return { created_at: null, created_by: null, updated_at: null, updated_by: null, ...given };
}

export type RowGiven = { id: Whole; version?: Whole; values?: Value[]; audit?: Partial<Audit> };

/** A record as the engine hands it out, at its first version unless the test says otherwise. */
export function row(given: RowGiven): Row {
  return { id: given.id, version: given.version ?? 1, values: given.values ?? [], audit: audit(given.audit) };
}

/** One page of records: the rows given, all the table holds unless the totals are given. */
export function rowPage(given: Partial<Omit<RowPage, 'rows'>> & { rows?: (Row | RowGiven)[] }): RowPage {
  const rows = (given.rows ?? []).map((r) => row(r));
  return { columns: [], offset: 0, total: rows.length, table_total: given.total ?? rows.length, ...given, rows };
}

// Designs, each as the engine writes it back after saving what the test names.

export function find(given: Partial<Find> = {}): Find {
  return { requests: [], ...given };
}

export function savedFind(given: Partial<SavedFind> & { name: string }): SavedFind {
  return { find: find(), created_at: '2026-12-01 09:00:00', ...given };
}

export function form(given: Partial<Form> & { name: string }): Form {
  return { width: 96, items: [], when_opened: null, when_new: null, ...given };
}

export function grid(given: Partial<Grid> & { name: string }): Grid {
  return { columns: [], ...given };
}

export function macro(given: Partial<Macro> & { name: string }): Macro {
  return { steps: [], key: null, ...given };
}

/** A list report of no columns over every record, on A4 upright. */
export function report(given: Partial<Report> & { name: string; table: string }): Report {
  return {
    title: null,
    page: { paper: 'a4', orientation: 'portrait', margin_mm: 15 },
    layout: { layout: 'list', columns: [], group_by: null, totals: [] },
    records: { records: 'all' },
    found_set: false,
    every_record: false,
    sort: [],
    parameters: [],
    text_pt: null,
    web_template: null,
    ...given,
  };
}

export function query(given: Partial<Query> & { table: string }): Query {
  return { group_by: [], summaries: [], find: null, sort: [], ...given };
}

/**
 * The answer of running a report that lists nothing. A fake engine may hand back the report it was
 * sent: the engine reads it into the whole report it answers with, which a test need not spell out.
 */
export function ran(given: Omit<Partial<RunReport>, 'report'> & { report: ReportInput | Report }): RunReport {
  return {
    columns: [],
    column_fields: [],
    groups: [],
    total_rows: 0,
    listed_rows: 0,
    totals: [],
    crosstab: null,
    chart: null,
    answers: [],
    ...given,
    report: given.report as Report,
  };
}

/** A message table of People, its parts in fields f1 to f8, the addresses in Email, originals kept. */
export function messageTable(given: Partial<MessageTable> = {}): MessageTable {
  return {
    table: 't_mail',
    customers: 't_people',
    relationship: 'People mail',
    fields: { sent: 'f1', from: 'f2', to: 'f3', cc: 'f4', subject: 'f5', text: 'f6', attachments: 'f7', message_id: 'f8' },
    addresses: [{ source: 'field', field: 'email' }],
    keeps_originals: true,
    ...given,
  };
}

/** What opening a database answers: Shop in Ann's home folder, its backups running beside it. */
export function openedDatabase(given: Partial<OpenReport> = {}): OpenReport {
  return {
    database: '/home/ann/Shop.vlk',
    display_name: 'Shop',
    created: false,
    restore: null,
    backups: '/home/ann/Shop backups',
    off_machine: null,
    off_machine_error: null,
    backups_running: true,
    database_id: null,
    ...given,
  };
}

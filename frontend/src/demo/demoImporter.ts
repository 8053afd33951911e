// The importer of a gallery state that shows an import: one prepared file, answered in the shapes the
// wizard reads from the program (preview, check, outcome), and run into the state's in-page engine:
// adding rows, or updating the records they match on the fields the person chose.
import type { ImporterAdapter } from '../engine/host';
import type { HostAdapter } from '../engine/client';
import type { Command, FieldType, RowEdit, Value } from '../wire/protocol';
import type { ImportCheck, ImportOutcome, ImportPlan, ImportPreview, UpdateCheck, Updating } from '../screens/import/importRecords';

export type DemoKind = 'text' | 'date' | 'decimal' | 'integer';

export interface DemoFile {
  columns: { name: string; kind: DemoKind }[];
  rows: string[][];
  /** When set, running the import fails with this value, as a database that refuses it answers. */
  failing?: unknown;
  /** The file's name without its extension; "orders" unless given. */
  name?: string;
}

const nameOf = (file: DemoFile) => file.name ?? 'orders';
const pathOf = (file: DemoFile) => `${nameOf(file)}.csv`;

function typeOf(kind: DemoKind): FieldType {
  if (kind === 'text') return { kind: 'text', max_len: null };
  if (kind === 'decimal') return { kind: 'decimal', scale: 2, currency: null };
  return { kind };
}

function valueOf(kind: DemoKind, text: string): Value {
  if (kind === 'integer') return { type: 'integer', value: Number(text) };
  return { type: kind, value: text };
}

export function demoPreview(file: DemoFile): ImportPreview {
  return {
    path: pathOf(file),
    kind: 'delimited',
    delimiter: ',',
    preview: {
      suggested_name: nameOf(file),
      fields: file.columns.map((c, i) => ({
        source_name: c.name,
        source_type: 'text',
        field_type: typeOf(c.kind),
        samples: file.rows.map((r) => r[i] ?? '').slice(0, 5),
        money: false,
      })),
      rows: file.rows.length,
      skipped_deleted: 0,
      encoding: 'UTF-8',
      encoding_inferred: false,
      warnings: [],
      parts: [],
      part: null,
      remarks: [],
    },
    plan: {
      table_name: nameOf(file),
      fields: file.columns.map((c) => ({ display_name: c.name, field_type: typeOf(c.kind), target: null })),
      into: null,
      widen: false,
      update: null,
    },
  } as ImportPreview;
}

async function answer(engine: HostAdapter, command: Command) {
  return engine.execute(command) as Promise<{ response: string; data: unknown }>;
}

/** A cell as the field it goes into takes it: typed by the field's kind, text for any other. */
function cellValue(type: FieldType, text: string): Value {
  const kind = type.kind;
  return kind === 'integer' || kind === 'decimal' || kind === 'date' ? valueOf(kind, text) : { type: 'text', value: text };
}

function sameValue(a: Value | undefined, b: Value): boolean {
  if (!a || a.type === 'null' || b.type === 'null') return (a?.type ?? 'null') === b.type;
  if ((a.type === 'decimal' || a.type === 'integer') && (b.type === 'decimal' || b.type === 'integer')) return Number(a.value) === Number(b.value);
  return String((a as { value: unknown }).value) === String((b as { value: unknown }).value);
}

/** What an update does with each row of the file, worked out against the table's records as the program does. */
interface UpdateWork {
  check: UpdateCheck;
  edits: RowEdit[];
  added: number;
}

async function workOutUpdate(engine: HostAdapter, file: DemoFile, plan: ImportPlan, update: Updating): Promise<UpdateWork> {
  const read = await answer(engine, { command: 'query_rows', args: { table: plan.into, limit: 100000 } } as Command);
  const page = read.data as { columns: string[]; rows: { id: number; version: number; values: Value[] }[] };
  const at = (ident: string) => page.columns.indexOf(ident);
  const columnOf = (ident: string) => plan.fields.findIndex((f) => f.target === ident);
  const check: UpdateCheck = {
    updated: 0,
    unchanged: 0,
    added: 0,
    unmatched: 0,
    blank: 0,
    stops: [],
    stops_more: 0,
    stopping_rows: 0,
    reading: { file: fingerprint(file), records: [], choice: null },
  };
  const edits: RowEdit[] = [];
  file.rows.forEach((row, r) => {
    // Spaces at either end do not count, capitals do; an empty value matches nothing.
    const key = update.match_on.map((ident) => (row[columnOf(ident)] ?? '').trim());
    if (key.some((k) => k === '')) {
      check.blank++;
      return;
    }
    const values: Record<string, Value> = {};
    plan.fields.forEach((f, i) => {
      const cell = (row[i] ?? '').trim();
      if (!f.target || update.match_on.includes(f.target)) return;
      if (cell === '' && !update.empty_clears) return;
      values[f.target] = cell === '' ? { type: 'null' } : cellValue(f.field_type, cell);
    });
    const record = page.rows.find((rec) =>
      update.match_on.every((ident, k) => {
        const held = rec.values[at(ident)];
        return held !== undefined && held.type !== 'null' && String((held as { value: unknown }).value).trim() === key[k];
      }),
    );
    if (!record) {
      if (!update.add_rest) {
        check.unmatched++;
        return;
      }
      check.added++;
      for (const ident of update.match_on) values[ident] = cellValue(plan.fields[columnOf(ident)]!.field_type, key[update.match_on.indexOf(ident)]!);
      edits.push({ edit: 'insert', values } as RowEdit);
      return;
    }
    check.reading.records.push([Number(record.id), Number(record.version), r + 1]);
    if (Object.entries(values).every(([ident, v]) => sameValue(record.values[at(ident)], v))) {
      check.unchanged++;
      return;
    }
    check.updated++;
    edits.push({ edit: 'update', id: record.id, version: record.version, values } as RowEdit);
  });
  check.reading.choice = { match_on: [...update.match_on], add_rest: update.add_rest, empty_clears: update.empty_clears };
  if (check.added > 0) {
    // A row that matches nothing can be added only when the file fills every field a record must have.
    const described = await answer(engine, { command: 'describe_table', args: { table: plan.into } } as Command);
    const def = described.data as {
      display_name: string;
      fields: { ident: string; display_name: string; required: boolean; default_value?: unknown; calculated?: unknown; summarises?: unknown }[];
    };
    const unfilled = def.fields
      .filter((f) => f.required && !f.calculated && !f.summarises && !f.default_value && !plan.fields.some((p) => p.target === f.ident))
      .map((f) => `'${f.display_name}'`);
    if (unfilled.length > 0) {
      const fields = unfilled.length === 1 ? unfilled[0]! : `${unfilled.slice(0, -1).join(', ')} and ${unfilled.at(-1)!}`;
      const rows = check.added === 1 ? 'the 1 row that matches' : `the ${check.added} rows that match`;
      check.stops.push({
        message: `No column of the file fills ${fields}, which every record of '${def.display_name}' must have. So ${rows} no record cannot be added. Choose a column, or choose “Update the records that match”.`,
        said: { key: 'import.update.unfilled', params: { table: def.display_name, fields, count: String(check.added) } },
      });
    }
  }
  return { check, edits, added: check.added };
}

/** The prepared file's fingerprint, which the check hands the run in its reading. */
function fingerprint(file: DemoFile): string {
  return `demo-${file.rows.length}-${file.columns.map((c) => c.name).join('-')}`;
}

/** Makes the new table (or takes the existing one) and adds the file's rows through the engine's own commands. */
async function runInto(engine: HostAdapter, file: DemoFile, plan: ImportPlan): Promise<ImportOutcome> {
  let table = plan.into;
  let name = plan.table_name.trim();
  let idents: (string | null)[] = plan.fields.map((f) => f.target ?? null);
  if (!table) {
    const made = await answer(engine, {
      command: 'create_table',
      args: { display_name: name, fields: plan.fields.map((f) => ({ display_name: f.display_name, field_type: f.field_type })) },
    } as Command);
    const def = made.data as { ident: string; display_name: string; fields: { ident: string }[] };
    table = def.ident;
    name = def.display_name;
    idents = def.fields.map((f) => f.ident);
  }
  const edits = file.rows.map((row) => ({
    edit: 'insert',
    values: Object.fromEntries(idents.flatMap((ident, i) => (ident && row[i] !== undefined ? [[ident, valueOf(file.columns[i]!.kind, row[i]!)]] : []))),
  }));
  await answer(engine, { command: 'commit_edit', args: { table, edits } } as Command);
  return {
    table: name,
    rows_imported: file.rows.length,
    skipped_deleted: 0,
    emptied: file.columns.map(() => 0),
    warnings: [],
    updated: 0,
    unchanged: 0,
    left_out: 0,
  };
}

/** Updates the records the rows match (adding the rest when asked) in one commit, as the program's update import does. */
async function updateInto(engine: HostAdapter, file: DemoFile, plan: ImportPlan, update: Updating): Promise<ImportOutcome> {
  const work = await workOutUpdate(engine, file, plan, update);
  if (work.edits.length > 0) await answer(engine, { command: 'commit_edit', args: { table: plan.into, edits: work.edits } } as Command);
  return {
    table: plan.table_name,
    rows_imported: work.added,
    skipped_deleted: 0,
    emptied: file.columns.map(() => 0),
    warnings: [],
    updated: work.check.updated,
    unchanged: work.check.unchanged,
    left_out: work.check.unmatched + work.check.blank,
  };
}

export function demoImporter(engine: HostAdapter, file: DemoFile): ImporterAdapter {
  const check = async (_path: string, _options: unknown, given: unknown): Promise<ImportCheck> => {
    const plan = given as ImportPlan;
    const update = plan.into && plan.update ? (await workOutUpdate(engine, file, plan, plan.update)).check : null;
    return { emptied: file.columns.map(() => 0), widenings: [], remarks: [], update, stops: [] };
  };
  return {
    choose: async () => pathOf(file),
    chooseFolder: async () => null,
    confirmTyped: async () => true,
    preview: async () => demoPreview(file),
    check,
    run: async (_path, _options, plan) => {
      if (file.failing !== undefined) throw file.failing;
      const given = plan as ImportPlan;
      if (given.into && given.update) return updateInto(engine, file, given, given.update);
      return runInto(engine, file, given);
    },
  };
}

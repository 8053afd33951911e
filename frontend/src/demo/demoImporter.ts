// The importer of a gallery state that shows an import: one prepared file, answered in the shapes the
// wizard reads from the program (preview, check, outcome), and run into the state's in-page engine.
import type { ImporterAdapter } from '../app/host';
import type { HostAdapter } from '../engine/client';
import type { Command, FieldType, Value } from '../engine/protocol';
import type { ImportCheck, ImportOutcome, ImportPlan, ImportPreview } from '../screens/import/importRecords';

export type DemoKind = 'text' | 'date' | 'decimal' | 'integer';

export interface DemoFile {
  columns: { name: string; kind: DemoKind }[];
  rows: string[][];
  /** When set, running the import fails with this value, as a database that refuses it answers. */
  failing?: unknown;
}

const path = 'orders.csv';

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
    path,
    kind: 'delimited',
    delimiter: ',',
    preview: {
      suggested_name: 'orders',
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
      table_name: 'orders',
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

export function demoImporter(engine: HostAdapter, file: DemoFile): ImporterAdapter {
  const check = async (): Promise<ImportCheck> => ({ emptied: file.columns.map(() => 0), widenings: [], remarks: [], update: null, stops: [] });
  return {
    choose: async () => path,
    chooseFolder: async () => null,
    confirmTyped: async () => true,
    preview: async () => demoPreview(file),
    check,
    run: async (_path, _options, plan) => {
      if (file.failing !== undefined) throw file.failing;
      return runInto(engine, file, plan as ImportPlan);
    },
  };
}

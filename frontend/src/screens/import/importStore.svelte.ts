// The store "import": the wizard's steps from choosing a file to the outcome of its import.
import { pageHost } from '../../app/host';
import { schema } from '../../app/schema.svelte';
import { messageOf } from '../../engine/said';
import type { FieldType, TableDef } from '../../engine/protocol';
import { asCheck, asOutcome, asPreview, type ImportCheck, type ImportOutcome, type ImportPlan, type ImportPreview, type ReadOptions, type Remark } from './importRecords';

export type Step = 'choose' | 'check' | 'done';

/** The encodings offered for a delimited file, in the order shown. */
export const encodingChoices = ['UTF-8', 'windows-1252', 'ISO-8859-1', 'windows-1250', 'windows-1251', 'IBM437', 'IBM850', 'IBM852', 'GBK', 'Big5', 'Shift_JIS', 'EUC-KR', 'macintosh'];
/** The delimiters offered; a tab travels as backslash and t. */
export const delimiterChoices = [
  { value: ',', key: 'import.delimiter.comma' },
  { value: ';', key: 'import.delimiter.semicolon' },
  { value: '\\t', key: 'import.delimiter.tab' },
  { value: '|', key: 'import.delimiter.bar' },
] as const;

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

function writable(field: TableDef['fields'][number]): boolean {
  return !field.calculated && !field.summarises && !field.read_only;
}

class ImportStore {
  step = $state<Step>('choose');
  path = $state<string | null>(null);
  found = $state<ImportPreview | null>(null);
  plan = $state<ImportPlan | null>(null);
  options = $state<ReadOptions>({});
  emptied = $state<number[]>([]);
  remarks = $state<Remark[]>([]);
  stops = $state<Remark[]>([]);
  target = $state<TableDef | null>(null);
  outcome = $state<ImportOutcome | null>(null);
  busy = $state(false);
  running = $state(false);
  problem = $state<string | null>(null);
  /** Moves on every start over, so a step still awaited after it leaves the state alone. */
  #generation = 0;

  get preview() {
    return this.found?.preview ?? null;
  }
  get isDelimited(): boolean {
    return this.found?.kind === 'delimited';
  }
  get totalEmptied(): number {
    return this.emptied.reduce((a, b) => a + b, 0);
  }
  get destination(): 'new' | 'existing' {
    return this.plan?.into ? 'existing' : 'new';
  }
  get unfilled(): string[] {
    const plan = this.plan;
    if (!plan?.into || !this.target) return [];
    const aimed = new Set(plan.fields.map((f) => f.target).filter((t): t is string => t !== null));
    return this.target.fields
      .filter((f) => f.required === true && writable(f) && !f.default_value && !f.counts && !aimed.has(f.ident))
      .map((f) => f.display_name);
  }
  get nothingAimed(): boolean {
    return !!this.plan?.into && this.plan.fields.every((f) => f.target === null);
  }
  get canImport(): boolean {
    const plan = this.plan;
    if (!plan || this.running || this.busy) return false;
    if (!plan.into) return plan.table_name.trim() !== '';
    return !!this.target && this.unfilled.length === 0 && !this.nothingAimed && this.stops.length === 0;
  }

  reset(): void {
    this.#generation++;
    this.step = 'choose';
    this.path = null;
    this.found = null;
    this.plan = null;
    this.options = {};
    this.#clearCheck();
    this.target = null;
    this.outcome = null;
    this.busy = false;
    this.running = false;
    this.problem = null;
  }

  async choose(): Promise<void> {
    const importer = pageHost().importer;
    if (!importer) return;
    this.problem = null;
    this.busy = true;
    try {
      const path = await importer.choose();
      if (typeof path === 'string') await this.open(path, {});
    } catch (failure) {
      this.problem = messageOf(failure);
    } finally {
      this.busy = false;
    }
  }

  async openTyped(text: string): Promise<void> {
    const importer = pageHost().importer;
    const path = text.trim();
    if (!importer || path === '') return;
    this.problem = null;
    try {
      const answer = await importer.confirmTyped(path);
      if (answer === true) await this.open(path, {});
    } catch (failure) {
      this.problem = messageOf(failure);
    }
  }

  async open(path: string, options: ReadOptions): Promise<void> {
    const importer = pageHost().importer;
    if (!importer) return;
    const generation = ++this.#generation;
    this.busy = true;
    this.problem = null;
    try {
      const found = asPreview(await importer.preview(path, options));
      if (generation !== this.#generation) return;
      const into = this.plan?.into ?? null;
      this.path = path;
      this.found = found;
      this.options = { ...options, delimiter: found.delimiter };
      this.plan = copy(found.plan);
      if (into && this.target) this.#aimAt(this.target);
      this.step = 'check';
      await this.#check(generation);
    } catch (failure) {
      if (generation !== this.#generation) return;
      this.problem = messageOf(failure);
      if (!this.found) this.step = 'choose';
    } finally {
      if (generation === this.#generation) this.busy = false;
    }
  }

  async reread(change: Partial<ReadOptions>): Promise<void> {
    if (this.path) await this.open(this.path, { ...this.options, ...change });
  }

  renameTable(name: string): void {
    if (this.plan) this.plan.table_name = name;
  }
  renameField(index: number, name: string): void {
    const field = this.plan?.fields[index];
    if (field) field.display_name = name;
  }
  async retype(index: number, type: FieldType): Promise<void> {
    const field = this.plan?.fields[index];
    if (!field) return;
    field.field_type = type;
    const separatorFits = type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
    const shown = { ...(field.shown ?? {}) };
    if (!separatorFits) delete shown.separator;
    if (type.kind !== 'date') delete shown.date;
    field.shown = Object.keys(shown).length ? shown : undefined;
    await this.recheck();
  }

  async intoTable(table: string | null): Promise<void> {
    if (!this.found || !this.plan) return;
    if (table === null) {
      this.plan = copy(this.found.plan);
      this.target = null;
      await this.recheck();
      return;
    }
    this.busy = true;
    try {
      const definition = await schema.describe(table, true);
      this.target = definition;
      this.#aimAt(definition);
    } catch (failure) {
      this.problem = messageOf(failure);
      return;
    } finally {
      this.busy = false;
    }
    await this.recheck();
  }

  async retarget(index: number, field: string | null): Promise<void> {
    const plan = this.plan;
    const column = plan?.fields[index];
    if (!plan || !column) return;
    if (field === null) {
      column.target = null;
    } else {
      const def = this.target?.fields.find((f) => f.ident === field);
      if (!def || !writable(def)) return;
      for (const other of plan.fields) if (other.target === field) other.target = null;
      column.target = field;
      column.field_type = copy(def.field_type);
    }
    await this.recheck();
  }

  async recheck(): Promise<void> {
    await this.#check(this.#generation);
  }

  async run(): Promise<void> {
    const importer = pageHost().importer;
    if (!importer || !this.path || !this.plan || !this.canImport) return;
    const generation = this.#generation;
    this.running = true;
    this.problem = null;
    try {
      const outcome = asOutcome(await importer.run(this.path, this.options, this.plan));
      if (generation !== this.#generation) return;
      this.outcome = outcome;
      this.step = 'done';
      await schema.load();
    } catch (failure) {
      if (generation === this.#generation) this.problem = messageOf(failure);
    } finally {
      if (generation === this.#generation) this.running = false;
    }
  }

  /** Stops following an import under way, before the window changes database. */
  async stop(): Promise<void> {
    this.reset();
  }

  #clearCheck(): void {
    this.emptied = [];
    this.remarks = [];
    this.stops = [];
  }

  #aimAt(table: TableDef): void {
    const plan = this.plan;
    const found = this.found;
    if (!plan || !found) return;
    plan.into = table.ident;
    plan.table_name = table.display_name;
    const taken = new Set<string>();
    plan.fields.forEach((field, i) => {
      const name = (found.preview.fields[i]?.source_name ?? field.display_name).trim().toLowerCase();
      field.display_name = found.preview.fields[i]?.source_name ?? field.display_name;
      const match = table.fields.find((f) => writable(f) && !taken.has(f.ident) && f.display_name.trim().toLowerCase() === name);
      if (match) {
        taken.add(match.ident);
        field.target = match.ident;
        field.field_type = copy(match.field_type);
      } else {
        field.target = null;
      }
    });
  }

  async #check(generation: number): Promise<void> {
    const importer = pageHost().importer;
    if (!importer || !this.path || !this.plan) return;
    if (this.unfilled.length > 0 || this.nothingAimed) {
      this.#clearCheck();
      return;
    }
    this.busy = true;
    try {
      const check: ImportCheck = asCheck(await importer.check(this.path, this.options, this.plan));
      if (generation !== this.#generation) return;
      this.emptied = check.emptied;
      this.remarks = check.remarks;
      this.stops = check.stops;
      this.problem = null;
    } catch (failure) {
      if (generation !== this.#generation) return;
      this.#clearCheck();
      this.problem = messageOf(failure);
    } finally {
      if (generation === this.#generation) this.busy = false;
    }
  }
}

export const importStore = new ImportStore();
export const importArea = { stop: () => importStore.stop() };

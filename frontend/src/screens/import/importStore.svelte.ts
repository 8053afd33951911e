// The store "import": the wizard's steps from choosing a file to the outcome of its import.
import { pageHost } from '../../engine/host';
import { schema, sortByName } from '../../app/schema.svelte';
import { language, t } from '../../i18n';
import { messageOf } from '../../engine/said';
import type { FieldType, Shown, TableDef } from '../../wire/protocol';
import {
  asCheck,
  asOutcome,
  asPreview,
  type ImportCheck,
  type ImportOutcome,
  type ImportPlan,
  type ImportPreview,
  type ReadOptions,
  type Remark,
  type UpdateCheck,
  type Updating,
  type Widening,
  type FolderScan,
  isFolderScan,
} from './importRecords';
import { placeMatch, rowsDoOf, stopsMostRows, type RowsDo } from './updateChoice';
import { localCurrency } from '../../values/currency';
import { moneyLocale } from '../../values/locale';

export type Step = 'choose' | 'check' | 'done';

/** The encodings offered for a delimited file, in the order shown. */
export const encodingChoices = [
  'UTF-8',
  'windows-1252',
  'ISO-8859-1',
  'windows-1250',
  'windows-1251',
  'IBM437',
  'IBM850',
  'IBM852',
  'GBK',
  'Big5',
  'Shift_JIS',
  'EUC-KR',
  'macintosh',
];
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

export function writable(field: TableDef['fields'][number]): boolean {
  return !field.calculated && !field.summarises && !field.read_only;
}

/** A column whose same-named field the caller may only read: it waits until the person agrees to leave it out. */
export interface HeldBack {
  column: string;
  field: TableDef['fields'][number];
  agreed: boolean;
}

/** The preview's plan, with the regional locale's currency on each money column a new decimal field takes. */
export function planWithMoney(found: ImportPreview, currencyLanguage: string): ImportPlan {
  const plan = copy(found.plan);
  plan.fields.forEach((field, i) => {
    const type = field.field_type;
    if (found.preview.fields[i]?.money && field.target === null && type.kind === 'decimal' && !type.currency) {
      field.field_type = { ...type, currency: localCurrency(currencyLanguage) };
    }
  });
  return plan;
}

/** Where a typed path leads: handed to the folder import when it is a folder. */
let folderTaker: ((scan: FolderScan) => Promise<void>) | null = null;
export function takeFoldersWith(take: (scan: FolderScan) => Promise<void>): void {
  folderTaker = take;
}

class ImportStore {
  step = $state<Step>('choose');
  path = $state<string | null>(null);
  found = $state<ImportPreview | null>(null);
  plan = $state<ImportPlan | null>(null);
  options = $state<ReadOptions>({});
  emptied = $state<number[]>([]);
  remarks = $state<Remark[]>([]);
  /** The stops of the last check of a plain import. */
  plainStops = $state<Remark[]>([]);
  /** What the last check says an update would do; null for a plain import. */
  updating = $state<UpdateCheck | null>(null);
  target = $state<TableDef | null>(null);
  heldBack = $state<HeldBack[]>([]);
  /** What the last check would widen; kept only while the plan widens. */
  widenings = $state<Widening[]>([]);
  outcome = $state<ImportOutcome | null>(null);
  busy = $state(false);
  running = $state(false);
  problem = $state<string | null>(null);
  /** The update choice set aside while the rows are added, given back when they update again. */
  #keptUpdate: Updating | null = null;
  /** Moves on every start over, so a step still awaited after it leaves the state alone. */
  #generation = 0;
  /** Whether the screen is away while a run goes on, and whether its answer came in meanwhile. */
  #away = false;
  #unseen = false;

  get preview() {
    return this.found?.preview ?? null;
  }
  get kind(): ImportPreview['kind'] | null {
    return this.found?.kind ?? null;
  }
  get isDelimited(): boolean {
    return this.found?.kind === 'delimited';
  }
  get hasHeaderChoice(): boolean {
    return this.found?.kind === 'delimited' || this.found?.kind === 'spreadsheet';
  }
  get hasEncodingChoice(): boolean {
    return this.found?.kind === 'delimited' || this.found?.kind === 'dbase';
  }
  /** The sheets of a workbook (in its own order) or the tables of an Access database (in name order). */
  get parts(): string[] {
    const parts = this.preview?.parts ?? [];
    if (this.found?.kind !== 'access') return parts;
    return sortByName(
      parts.map((p) => ({ ident: p, display_name: p })),
      language.current,
    ).map((p) => p.ident);
  }
  get part(): string | null {
    return this.preview?.part ?? null;
  }

  get rowsDo(): RowsDo {
    return rowsDoOf(this.plan?.update);
  }
  get matchOn(): string[] {
    return this.plan?.update?.match_on ?? [];
  }
  /** The target's fields that some column goes into, in name order: only these can be matched on. */
  get matchable(): TableDef['fields'] {
    const aimed = this.#aimed();
    return sortByName(
      (this.target?.fields ?? []).filter((f) => aimed.has(f.ident)),
      language.current,
    );
  }
  get needsMatch(): boolean {
    return this.rowsDo !== 'add' && this.matchOn.length === 0;
  }
  /** The names of the fields matched on that no column goes into. */
  get matchUnaimed(): string[] {
    const aimed = this.#aimed();
    return this.matchOn.filter((ident) => !aimed.has(ident)).map((ident) => this.target?.fields.find((f) => f.ident === ident)?.display_name ?? ident);
  }
  get mayUpdate(): boolean {
    return this.target?.rights?.update !== false;
  }
  get mayAdd(): boolean {
    return this.target?.rights?.create !== false;
  }
  /** The stops that hold the import back: the update's while the rows update, else the plain ones. */
  get stops(): Remark[] {
    return this.plan?.update ? (this.updating?.stops ?? []) : this.plainStops;
  }
  get stoppingRows(): number {
    return this.updating?.stopping_rows ?? 0;
  }
  get stopsMore(): number {
    return this.updating?.stops_more ?? 0;
  }
  get stopsMostRows(): boolean {
    return stopsMostRows(this.updating);
  }
  /** An update that cannot be checked yet: nothing matched on, or a field matched on without a column. */
  get lacksMatch(): boolean {
    return !!this.plan?.update && (this.needsMatch || this.matchUnaimed.length > 0);
  }
  get totalEmptied(): number {
    return this.emptied.reduce((a, b) => a + b, 0);
  }
  get widen(): boolean {
    return this.plan?.widen ?? false;
  }
  get destination(): 'new' | 'existing' {
    return this.plan?.into ? 'existing' : 'new';
  }
  get unfilled(): string[] {
    const plan = this.plan;
    // Rows an update would add are judged by the engine, which names what they would leave empty.
    if (!plan?.into || !this.target || plan.update) return [];
    const aimed = this.#aimed();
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
    if (!this.target || this.unfilled.length > 0 || this.nothingAimed) return false;
    if (this.heldBack.some((h) => !h.agreed)) return false;
    if (plan.update) return !this.lacksMatch && this.updating !== null && this.updating.stops.length === 0;
    return this.plainStops.length === 0;
  }

  /**
   * The screen opens: it starts afresh, unless an import runs or its outcome (or failure) came in
   * while the screen was away, which it then shows. Whether it kept them.
   */
  arrive(): boolean {
    this.#away = false;
    if (this.running || this.#unseen) {
      this.#unseen = false;
      return true;
    }
    this.reset();
    return false;
  }

  /** The screen closes; a run goes on, and its answer waits for the screen's return. */
  leave(): void {
    this.#away = true;
  }

  reset(): void {
    this.#unseen = false;
    this.#generation++;
    this.step = 'choose';
    this.path = null;
    this.found = null;
    this.plan = null;
    this.options = {};
    this.#clearCheck();
    this.target = null;
    this.heldBack = [];
    this.#keptUpdate = null;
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
      else if (isFolderScan(answer) && folderTaker) await folderTaker(answer);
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
      let found = asPreview(await importer.preview(path, options));
      if (generation !== this.#generation) return;
      // An Access database opens on the first of its tables in name order, whichever the file lists first.
      if (found.kind === 'access' && !options.part && found.preview.parts.length > 1) {
        const first = sortByName(
          found.preview.parts.map((p) => ({ ident: p, display_name: p })),
          language.current,
        )[0]!.ident;
        if (first !== found.preview.part) {
          options = { ...options, part: first };
          found = asPreview(await importer.preview(path, options));
          if (generation !== this.#generation) return;
        }
      }
      const into = this.plan?.into ?? null;
      const update = this.plan?.update ?? null;
      this.path = path;
      this.found = found;
      this.options = { ...options, delimiter: found.delimiter };
      this.plan = planWithMoney(found, moneyLocale());
      if (into && this.target) {
        this.plan.update = update;
        this.#aimAt(this.target);
      }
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

  /** Reads another sheet of the workbook (or table of the database). */
  async choosePart(part: string): Promise<void> {
    if (part !== this.part) await this.reread({ part });
  }

  renameTable(name: string): void {
    if (this.plan) this.plan.table_name = name;
  }
  renameField(index: number, name: string): void {
    const field = this.plan?.fields[index];
    if (field) field.display_name = name;
  }
  /** The column takes the type, and the look given (else the one it had) as far as the type allows. */
  async retype(index: number, type: FieldType, look?: Shown): Promise<void> {
    const field = this.plan?.fields[index];
    if (!field) return;
    field.field_type = type;
    const separatorFits = type.kind === 'integer' || type.kind === 'number' || (type.kind === 'decimal' && !type.currency);
    const shown = { ...(look ?? field.shown ?? {}) };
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
      this.heldBack = [];
      this.widenings = [];
      this.#keptUpdate = null;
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

  /** Agrees to leave out the column held back for this read-only field. */
  leaveOut(field: string): void {
    for (const held of this.heldBack) if (held.field.ident === field) held.agreed = true;
  }

  async setWiden(on: boolean): Promise<void> {
    if (!this.plan || this.widen === on) return;
    this.plan.widen = on;
    await this.recheck();
  }

  /**
   * Opens a file again with a plan made before (a folder's file under review): the plan comes back
   * when the file still has as many columns, the existing table it goes into is read afresh, and it
   * is checked anew.
   */
  async resume(path: string, options: ReadOptions, plan: ImportPlan): Promise<void> {
    await this.open(path, options);
    if (!this.found || !this.plan || plan.fields.length !== this.plan.fields.length) return;
    this.plan = copy(plan);
    this.target = null;
    this.heldBack = [];
    if (plan.into) {
      try {
        this.target = await schema.describe(plan.into, true);
      } catch (failure) {
        this.problem = messageOf(failure);
        return;
      }
    }
    await this.recheck();
  }

  async setRowsDo(choice: RowsDo): Promise<void> {
    const plan = this.plan;
    if (!plan?.into || choice === this.rowsDo) return;
    if (choice !== 'add' && !this.mayUpdate) return;
    if (choice === 'updateOrAdd' && !this.mayAdd) return;
    if (choice === 'add') {
      this.#keptUpdate = copy(plan.update);
      plan.update = null;
    } else {
      const before = plan.update ?? this.#keptUpdate;
      const aimed = this.#aimed();
      plan.update = {
        match_on: (before?.match_on ?? []).filter((ident) => aimed.has(ident)),
        add_rest: choice === 'updateOrAdd',
        empty_clears: before?.empty_clears ?? false,
        read: null,
      };
    }
    await this.recheck();
  }

  /** Chooses the field of match list `place` (from 0), or empties that list with null. */
  async matchField(place: number, field: string | null): Promise<void> {
    const update = this.plan?.update;
    if (!update) return;
    update.match_on = placeMatch(update.match_on, place, field);
    update.read = null;
    await this.recheck();
  }

  async setEmptyKeeps(keeps: boolean): Promise<void> {
    const update = this.plan?.update;
    if (!update || update.empty_clears === !keeps) return;
    update.empty_clears = !keeps;
    update.read = null;
    await this.recheck();
  }

  async recheck(): Promise<void> {
    await this.#check(this.#generation);
  }

  async run(): Promise<void> {
    const importer = pageHost().importer;
    const waiting = this.heldBack.find((h) => !h.agreed);
    if (waiting) {
      this.problem = t('import.into.heldBack', { column: waiting.column, field: waiting.field.display_name });
      return;
    }
    if (!importer || !this.path || !this.plan || !this.canImport) return;
    // The engine compares what the check read with what it finds now, and changes nothing if they differ.
    if (this.plan.update && this.updating) this.plan.update.read = copy(this.updating.reading);
    const generation = this.#generation;
    this.running = true;
    this.problem = null;
    try {
      const outcome = asOutcome(await importer.run(this.path, this.options, this.plan));
      if (generation !== this.#generation) return;
      this.outcome = outcome;
      this.step = 'done';
      if (this.#away) this.#unseen = true;
      await schema.load();
    } catch (failure) {
      if (generation !== this.#generation) return;
      this.problem = messageOf(failure);
      if (this.#away) this.#unseen = true;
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
    this.widenings = [];
    this.remarks = [];
    this.plainStops = [];
    this.updating = null;
  }

  /** The fields of the target that some column goes into. */
  #aimed(): Set<string> {
    return new Set((this.plan?.fields ?? []).map((f) => f.target).filter((t): t is string => t !== null));
  }

  #aimAt(table: TableDef): void {
    const plan = this.plan;
    const found = this.found;
    if (!plan || !found) return;
    plan.into = table.ident;
    plan.table_name = table.display_name;
    this.widenings = [];
    this.heldBack = [];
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
        const readOnly = table.fields.find((f) => f.read_only && !f.calculated && !f.summarises && f.display_name.trim().toLowerCase() === name);
        if (readOnly) this.heldBack.push({ column: field.display_name, field: readOnly, agreed: false });
      }
    });
    if (plan.update) {
      const aimed = this.#aimed();
      plan.update.match_on = plan.update.match_on.filter((ident) => aimed.has(ident));
      plan.update.read = null;
    }
  }

  async #check(generation: number): Promise<void> {
    const importer = pageHost().importer;
    if (!importer || !this.path || !this.plan) return;
    if (this.unfilled.length > 0 || this.nothingAimed || this.lacksMatch) {
      // Nothing to check yet: the results and the error of an earlier check no longer stand.
      this.#clearCheck();
      this.problem = null;
      return;
    }
    this.busy = true;
    try {
      const check: ImportCheck = asCheck(await importer.check(this.path, this.options, this.plan));
      if (generation !== this.#generation) return;
      this.emptied = check.emptied;
      this.widenings = this.plan.widen ? check.widenings : [];
      this.remarks = check.remarks;
      this.plainStops = check.stops;
      this.updating = check.update ?? null;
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

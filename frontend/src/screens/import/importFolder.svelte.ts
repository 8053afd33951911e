// The store "importFolder": a folder of Approach files brought in at once, one new table per .dbf
// file, each planned as the wizard would plan it, imported one after another.
import { pageHost } from '../../engine/host';
import { schema } from '../../app/schema.svelte';
import { apps } from '../../app/apps.svelte';
import { t } from '../../i18n';
import { messageOf } from '../../engine/said';
import { HostError, toHostError } from '../../engine/errors';
import {
  asCheck,
  asOutcome,
  asPreview,
  isFolderScan,
  type FolderScan,
  type FolderTable,
  type ImportOutcome,
  type ImportPlan,
  type ImportPreview,
  type ReadOptions,
  type Remark,
  type UpdateCheck,
  type Widening,
} from './importRecords';
import { importStore, planWithMoney, takeFoldersWith } from './importStore.svelte';
import { joinOffer } from './joinOffer.svelte';
import { remarkText } from './remarkText';
import { moneyLocale } from '../../values/locale';
import { folderReport, type ImportReport } from './importReport';

/** The words for each reason a scan leaves files out, and for the folders inside it. */
export const leftOutKeys = [
  'import.folder.leftOut.approach_view',
  'import.folder.leftOut.paradox',
  'import.folder.leftOut.index',
  'import.folder.leftOut.orphan_memo',
  'import.folder.leftOut.unused_memo',
  'import.folder.leftOut.linked_out',
  'import.folder.leftOut.unreadable_name',
  'import.folder.leftOut.other',
  'import.folder.leftOut.folders',
];
/** What keeps a new table's name from being used. */
export const nameTroubleKeys = ['import.folder.name.empty', 'import.folder.name.taken', 'import.folder.name.twice'];

export type RowState = 'waiting' | 'importing' | 'imported' | 'failed';
export type NameTrouble = 'empty' | 'taken' | 'twice';

export interface FolderRow {
  file: FolderTable;
  ticked: boolean;
  name: string;
  preview: ImportPreview | null;
  unreadable: string | null;
  plan: ImportPlan | null;
  options: ReadOptions;
  reviewed: boolean;
  ownEncoding: boolean;
  emptied: number[];
  remarks: Remark[];
  widenings: Widening[];
  refused: string | null;
  update: UpdateCheck | null;
  state: RowState;
  outcome: ImportOutcome | null;
  failure: string | null;
  table: string | null;
}

function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

function same(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

/** A refusal of the caller's rights, which no other file of the folder would escape either. */
function isDenied(failure: unknown): boolean {
  if (failure instanceof HostError) return failure.cause.error === 'denied';
  return !(failure instanceof Error) && toHostError(failure).cause.error === 'denied';
}

function newRow(file: FolderTable): FolderRow {
  return {
    file,
    ticked: true,
    name: '',
    preview: null,
    unreadable: null,
    plan: null,
    options: {},
    reviewed: false,
    ownEncoding: false,
    emptied: [],
    remarks: [],
    widenings: [],
    refused: null,
    update: null,
    state: 'waiting',
    outcome: null,
    failure: null,
    table: null,
  };
}

class ImportFolderStore {
  listing = $state<FolderScan | null>(null);
  rows = $state<FolderRow[]>([]);
  encoding = $state<string | null>(null);
  busy = $state(false);
  problem = $state<string | null>(null);
  phase = $state<'planning' | 'running' | 'done'>('planning');
  current = $state<number | null>(null);
  progress = $state<{ at: number; of: number; name: string } | null>(null);
  stopping = $state(false);
  reviewing = $state<number | null>(null);
  #generation = 0;
  #running: Promise<void> | null = null;

  get active(): boolean {
    return this.listing !== null;
  }
  get ticked(): FolderRow[] {
    return this.rows.filter((r) => r.ticked);
  }
  /** Per row: what keeps its new table's name from being used, for ticked rows still to make one. */
  get nameTrouble(): (NameTrouble | null)[] {
    const pending = (r: FolderRow) => r.ticked && r.state !== 'imported' && !r.plan?.into;
    return this.rows.map((row, i) => {
      if (!pending(row)) return null;
      if (row.name.trim() === '') return 'empty';
      if (schema.tables.some((t) => same(t.display_name, row.name))) return 'taken';
      if (this.rows.some((other, j) => j !== i && pending(other) && same(other.name, row.name))) return 'twice';
      return null;
    });
  }
  get misnamed(): number {
    return this.nameTrouble.filter((n) => n !== null).length;
  }
  get refusedTicked(): number {
    return this.rows.filter((r) => r.ticked && r.refused !== null && r.state !== 'imported').length;
  }
  get notReached(): FolderRow[] {
    return this.rows.filter((r) => r.ticked && r.state === 'waiting');
  }
  get canImport(): boolean {
    return (
      this.ticked.length > 0 &&
      this.misnamed === 0 &&
      this.refusedTicked === 0 &&
      this.ticked.every((r) => r.plan !== null) &&
      !this.busy &&
      this.phase === 'planning'
    );
  }
  /** The idents of the new tables imported. */
  get made(): string[] {
    return this.rows.filter((r) => r.state === 'imported' && r.table && !r.plan?.into).map((r) => r.table!);
  }
  get importedCount(): number {
    return this.rows.filter((r) => r.state === 'imported').length;
  }
  /** What the structure summary shows of the folder: each file's outcome, and what the scan left out. */
  get report(): ImportReport | null {
    if (!this.listing) return null;
    return folderReport(
      this.listing,
      this.rows.map((r) => ({
        name: r.file.name,
        ticked: r.ticked,
        state: r.state,
        outcome: r.outcome,
        failure: r.failure,
        unreadable: r.unreadable,
        into: !!r.plan?.into,
        updates: !!r.plan?.update,
        previewRemarks: r.preview?.preview.remarks ?? [],
        checkRemarks: r.remarks,
        widenings: r.widenings,
      })),
    );
  }

  reset(): void {
    this.#generation++;
    this.listing = null;
    this.rows = [];
    this.encoding = null;
    this.busy = false;
    this.problem = null;
    this.phase = 'planning';
    this.current = null;
    this.progress = null;
    this.stopping = false;
    this.reviewing = null;
  }

  async choose(): Promise<void> {
    const importer = pageHost().importer;
    if (!importer) return;
    this.problem = null;
    this.busy = true;
    try {
      const scan = await importer.chooseFolder();
      if (isFolderScan(scan)) await this.take(scan);
    } catch (failure) {
      this.problem = messageOf(failure);
    } finally {
      this.busy = false;
    }
  }

  async take(scan: FolderScan): Promise<void> {
    this.reset();
    joinOffer.clear();
    importStore.reset();
    const generation = this.#generation;
    this.listing = scan;
    this.rows = scan.tables.map(newRow);
    this.busy = true;
    try {
      await schema.load();
      for (let i = 0; i < this.rows.length; i++) {
        if (generation !== this.#generation) return;
        await this.#read(i, generation, true);
      }
    } finally {
      if (generation === this.#generation) this.busy = false;
    }
  }

  async setEncoding(encoding: string | null): Promise<void> {
    if (encoding === this.encoding) return;
    this.encoding = encoding;
    const generation = ++this.#generation;
    this.busy = true;
    try {
      for (let i = 0; i < this.rows.length; i++) {
        if (generation !== this.#generation) return;
        if (!this.rows[i]!.ownEncoding) await this.#read(i, generation, false);
      }
    } finally {
      if (generation === this.#generation) this.busy = false;
    }
  }

  tick(index: number, on: boolean): void {
    const row = this.rows[index];
    if (row && (row.plan || !on)) row.ticked = on;
  }

  rename(index: number, name: string): void {
    const row = this.rows[index];
    if (!row) return;
    row.name = name;
    if (row.plan) row.plan.table_name = name;
  }

  /** Opens a row's file in the wizard, with the plan made for it before when there is one. */
  async review(index: number): Promise<void> {
    const row = this.rows[index];
    if (!row?.plan || this.phase === 'running') return;
    importStore.reset();
    this.reviewing = index;
    if (row.reviewed) await importStore.resume(row.file.path, row.options, row.plan);
    else await importStore.open(row.file.path, row.options);
    if (this.reviewing !== index) return;
    if (!importStore.plan) {
      row.unreadable = importStore.problem ?? t('import.folder.unreadableUnknown');
      row.ticked = false;
      this.reviewing = null;
      importStore.reset();
      return;
    }
    if (!row.reviewed) importStore.renameTable(row.name);
  }

  keepReview(): void {
    const index = this.reviewing;
    const row = index === null ? undefined : this.rows[index];
    const wizard = importStore;
    if (!row || !wizard.plan || !wizard.found) return;
    row.plan = copy(wizard.plan);
    row.options = copy(wizard.options);
    const chosen = wizard.options.encoding ?? null;
    row.ownEncoding = this.encoding ? !!chosen && !same(chosen, this.encoding) : !!chosen;
    row.preview = wizard.found;
    row.emptied = [...wizard.emptied];
    row.remarks = [...wizard.remarks];
    row.widenings = row.plan.widen ? [...wizard.widenings] : [];
    row.refused = wizard.problem ?? (!row.plan.update && wizard.plainStops[0] ? remarkText(wizard.plainStops[0]) : null);
    if (row.plan.update && !wizard.updating) {
      row.refused = wizard.needsMatch
        ? t('import.updating.footer.needsMatch')
        : t('import.updating.footer.unaimed', { fields: wizard.matchUnaimed.join(', '), count: wizard.matchUnaimed.length });
    }
    this.#applyUpdate(row, wizard.updating);
    row.name = row.plan.table_name;
    row.reviewed = true;
    row.unreadable = null;
    if (row.state === 'failed' || row.state === 'waiting') row.ticked = true;
    this.reviewing = null;
    importStore.reset();
  }

  dropReview(): void {
    this.reviewing = null;
    importStore.reset();
  }

  async run(): Promise<void> {
    if (!this.canImport) return;
    await this.#runRows(this.rows.map((r, i) => (r.ticked && r.state !== 'imported' ? i : -1)).filter((i) => i >= 0));
  }

  async importRest(): Promise<void> {
    if (this.busy || this.phase === 'running') return;
    await this.#runRows(this.rows.map((r, i) => (r.ticked && r.state === 'waiting' ? i : -1)).filter((i) => i >= 0));
  }

  cancel(): void {
    if (this.phase === 'running') this.stopping = true;
  }

  /** Stops a run after its current file and waits for it, before the window changes database. */
  async runEnded(): Promise<void> {
    this.cancel();
    await this.#running;
  }

  async retry(index: number): Promise<void> {
    const row = this.rows[index];
    if (!row || row.state !== 'failed' || this.busy || this.phase === 'running') return;
    this.busy = true;
    this.problem = null;
    try {
      const result = await this.#importRow(index);
      if (result === 'denied') this.problem = row.failure;
      if (result === 'imported') await joinOffer.offerAmong(this.made, 'set');
    } finally {
      this.busy = false;
    }
  }

  async #runRows(indexes: number[]): Promise<void> {
    const generation = this.#generation;
    this.phase = 'running';
    this.problem = null;
    let resolve = () => {};
    this.#running = new Promise<void>((r) => (resolve = r));
    try {
      for (let n = 0; n < indexes.length; n++) {
        if (this.stopping || generation !== this.#generation) break;
        const index = indexes[n]!;
        this.current = index;
        this.progress = { at: n + 1, of: indexes.length, name: this.rows[index]!.file.name };
        const result = await this.#importRow(index);
        if (result === 'denied' && this.problem === null) this.problem = this.rows[index]!.failure;
      }
    } finally {
      resolve();
    }
    if (generation !== this.#generation) return;
    this.current = null;
    this.progress = null;
    this.stopping = false;
    if (this.importedCount === 0 && this.problem !== null) {
      this.phase = 'planning';
      return;
    }
    this.phase = 'done';
    await joinOffer.offerAmong(this.made, 'set');
  }

  async #importRow(index: number): Promise<'imported' | 'denied' | 'failed'> {
    const importer = pageHost().importer;
    const row = this.rows[index];
    if (!importer || !row?.plan) return 'failed';
    row.state = 'importing';
    try {
      const plan = copy(row.plan);
      if (plan.update && row.update) plan.update.read = copy(row.update.reading);
      row.outcome = asOutcome(await importer.run(row.file.path, row.options, plan));
      row.state = 'imported';
      row.failure = null;
      await schema.load();
      row.table = plan.into ?? schema.tables.find((t) => t.display_name === row.outcome!.table)?.ident ?? null;
      if (!plan.into && row.table) {
        try {
          await apps.adopt(row.table);
        } catch {
          // The table is made all the same; the app simply does not list it.
        }
      }
      return 'imported';
    } catch (failure) {
      row.state = 'failed';
      row.failure = messageOf(failure);
      return isDenied(failure) ? 'denied' : 'failed';
    }
  }

  #applyUpdate(row: FolderRow, update: UpdateCheck | null): void {
    row.update = update;
    if (row.plan?.update) row.plan.update.read = update ? copy(update.reading) : null;
    if (update && update.stopping_rows > 0) row.refused = t('import.folder.rowsStop', { count: update.stopping_rows });
    else if (update?.stops[0]) row.refused = remarkText(update.stops[0]);
  }

  async #read(index: number, generation: number, first: boolean): Promise<void> {
    const importer = pageHost().importer;
    const row = this.rows[index];
    if (!importer || !row) return;
    if (!row.ownEncoding) {
      const { encoding: _, ...rest } = row.options;
      row.options = this.encoding ? { ...rest, encoding: this.encoding } : rest;
    }
    try {
      const found = asPreview(await importer.preview(row.file.path, row.options));
      if (generation !== this.#generation) return;
      row.preview = found;
      row.unreadable = null;
      if (first) row.name = found.plan.table_name;
      if (!(row.reviewed && row.plan && row.plan.fields.length === found.plan.fields.length)) {
        row.plan = planWithMoney(found, moneyLocale());
        row.plan.table_name = row.name;
        row.reviewed = false;
      }
    } catch (failure) {
      if (generation !== this.#generation) return;
      row.preview = null;
      row.plan = null;
      row.unreadable = messageOf(failure);
      row.ticked = false;
      return;
    }
    try {
      const check = asCheck(await importer.check(row.file.path, row.options, row.plan));
      if (generation !== this.#generation) return;
      row.emptied = check.emptied;
      row.remarks = check.remarks;
      row.widenings = row.plan.widen ? check.widenings : [];
      row.refused = check.stops[0] ? remarkText(check.stops[0]) : null;
      this.#applyUpdate(row, check.update ?? null);
    } catch (failure) {
      if (generation !== this.#generation) return;
      row.emptied = [];
      row.remarks = [];
      row.widenings = [];
      row.update = null;
      row.refused = messageOf(failure);
    }
  }
}

export const importFolder = new ImportFolderStore();
takeFoldersWith((scan) => importFolder.take(scan));

/** Before the window changes database: a folder's run ends after its current file, and every import store starts over. */
export const importArea = {
  stop: async (): Promise<void> => {
    await importFolder.runEnded();
    importFolder.reset();
    joinOffer.clear();
    await importStore.stop();
  },
};

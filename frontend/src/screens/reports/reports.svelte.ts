// The "reports" store: the saved reports and pins, the open report and its edits, its runs (debounced,
// numbered so that only the newest answer shows, and held back once the caller's sight changed under them),
// saving, filing, pinning, deleting and web pages.
import { engineClient } from '../../engine/client';
import { HostError, SaidError } from '../../engine/errors';
import type { FieldDef, SavedFind, TableDef, Value } from '../../wire/protocol';
import type { Find, Form, PinBoard, Report, RunReport, SavedReport } from '../../wire/generated/commands';
import { language, t } from '../../i18n';
import { pageHost } from '../../engine/host';
import { closing } from '../../app/window/closing.svelte';
import { valueRegion } from '../../values/locale';
import { readTyped } from '../../values/read';
import { exportWebPage, suggestedWebPageName, webPageService, type CertificateReader, type ReportRun } from '../webpage/exportWebPage';
import { WebPageRefusalError, webPageRefusalText } from '../webpage/saveRefusals';
import { messageOf, renderSaid } from '../../engine/said';
import { refreshPanelLists } from '../../app/designs/findsList.svelte';
import { fewValuesFirst, newReport, type ReportKind } from './newReport';
import { coversBrowse } from './reportEdits';
import { findSummary } from '../finds/findSummary';
import { relationships } from '../../app/relationships.svelte';
import { schema } from '../../app/schema.svelte';
import { isOlderHost } from '../../app/designs/gridsList.svelte';
import { news } from '../../app/news.svelte';
import {
  hostDroppedCertificateStyles,
  hostDroppedFoundSet,
  hostDroppedPanelSettings,
  hostDroppedTextSize,
  hostDroppedWebTemplate,
} from '../../engine/olderComputers';

export const runWait = 400;

/** The engine's answer as the web page reads it: its counts and record ids as plain numbers. */
export function webPageRun(ran: RunReport): ReportRun {
  return {
    ...ran,
    total_rows: Number(ran.total_rows),
    listed_rows: Number(ran.listed_rows),
    groups: ran.groups.map((g) => ({ ...g, ids: g.ids.map(Number) })),
  };
}

/**
 * A field read through a relationship, as a find's summary names it: the related table's name and the
 * field's. Until the related table's fields are read (asked for here) the table's name stands alone.
 */
function relatedFieldName(via: string, field: string, table: string): string {
  const far = relationships.fromTable(via, table);
  if (!far) return via;
  const definition = schema.definitions[far.table];
  if (!definition) void schema.describe(far.table).catch(() => undefined);
  const name = definition?.fields.find((f) => f.ident === field)?.display_name;
  return name ? t('findSummary.relatedField', { table: far.tableName, field: name }) : far.tableName;
}

/** Reads the tables a find reaches through relationships, so its summary can name their fields. */
async function readRelatedTables(find: Find, table: string): Promise<void> {
  const reached = new Set<string>();
  for (const request of find.requests ?? []) {
    for (const c of request.criteria ?? []) {
      const far = c.via ? relationships.fromTable(c.via, table) : null;
      if (far) reached.add(far.table);
    }
  }
  await Promise.all([...reached].map((ident) => schema.describe(ident).catch(() => undefined)));
}

/** Reports without a folder first, then by folder, then by name, in the page language's order. */
export function sortReports(list: readonly SavedReport[], code: string = language.current): SavedReport[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
  return [...list].sort((a, b) => {
    const fa = a.folder ?? '';
    const fb = b.folder ?? '';
    if ((fa === '') !== (fb === '')) return fa === '' ? -1 : 1;
    return plain(fa, fb) || plain(a.report.name, b.report.name);
  });
}

/** Runs of consecutive entries in one folder. */
export function groupByFolder(list: readonly SavedReport[]): { folder: string | null; entries: SavedReport[] }[] {
  const out: { folder: string | null; entries: SavedReport[] }[] = [];
  for (const entry of list) {
    const last = out[out.length - 1];
    if (last && last.folder === (entry.folder ?? null)) last.entries.push(entry);
    else out.push({ folder: entry.folder ?? null, entries: [entry] });
  }
  return out;
}

/** The crosstab settings that only a host of 1.7.1 or later takes. */
export function needsNewerCrosstab(report: Report): boolean {
  const l = report.layout;
  if (l.layout !== 'crosstab') return false;
  const totals = [l.cell, ...(l.more ?? [])];
  return (
    totals.length >= 5 ||
    (Boolean(l.side_by_side) && totals.length > 1) ||
    (l.last_columns ?? null) !== null ||
    (l.row_totals ?? 'total') !== 'total' ||
    (l.shade_total_rows ?? null) !== null ||
    totals.some((x) => (x.shade ?? null) !== null)
  );
}

/** One answer per question: null for blank or a gone field, text for "contains", else read for the field's type. */
export function answersFor(report: Report, typed: readonly string[], fields: readonly FieldDef[]): Value[] {
  return report.parameters.map((p, i) => {
    const text = typed[i] ?? '';
    const field = fields.find((f) => f.ident === p.field);
    if (!field || text.trim() === '') return { type: 'null' };
    if (p.test === 'contains') return { type: 'text', value: text };
    const read = readTyped(text, field.field_type, valueRegion());
    return 'value' in read && read.value ? read.value : { type: 'null' };
  });
}

/** The engine refused the run because its answer would pass the largest answer it can carry. */
export function isTooLarge(failure: unknown): boolean {
  return failure instanceof HostError && failure.cause.error === 'invalid' && failure.cause.data.said?.key === 'design.reportTooLarge';
}

/**
 * The engine refused the run because the report reads a field the person's role hides. Its own words say
 * so; the screen then tells nothing else of the report's fields, which the person could not see anyway.
 */
export function isHeldFromSight(failure: unknown): boolean {
  return failure instanceof HostError && failure.cause.error === 'invalid' && failure.cause.data.said?.key === 'design.reportFieldHidden';
}

/** Which side of a crosstab or chart a refusal says holds too many values, if it says so. */
function tooManyOn(failure: unknown): 'across' | 'down' | null {
  const key = failure instanceof HostError && failure.cause.error === 'invalid' ? failure.cause.data.said?.key : undefined;
  if (!key) return null;
  if (key === 'design.chartTooManyValues' || key.startsWith('design.crosstabTooWide')) return 'across';
  if (key.startsWith('design.crosstabTooLong') || key.startsWith('design.crosstabTooTall') || key === 'design.crosstabTooManyFigures') return 'down';
  return null;
}

/**
 * A new crosstab or chart refused for too many values, moved to the next field that may hold fewer: the
 * side the refusal names takes it (a chart's labels count as across), and a count in the cell follows the
 * field down the side. Null when no field is left to try.
 */
export function nextStartField(report: Report, side: 'across' | 'down', left: string[]): Report | null {
  const l = report.layout;
  if (l.layout === 'chart') {
    const label = left.find((f) => f !== l.label);
    return label ? { ...report, layout: { ...l, label, cell: { ...l.cell, field: label } } } : null;
  }
  if (l.layout !== 'crosstab') return null;
  const field = left.find((f) => f !== l.down && f !== l.across);
  if (!field) return null;
  if (side === 'across') return { ...report, layout: { ...l, across: field } };
  return { ...report, layout: { ...l, down: field, cell: l.cell.field === l.down ? { ...l.cell, field } : l.cell } };
}

export class ReportsStore {
  table = $state.raw<TableDef | null>(null);
  savedList = $state.raw<SavedReport[]>([]);
  finds = $state.raw<SavedFind[]>([]);
  board = $state.raw<PinBoard>({ reports: [], queries: [] });
  report = $state.raw<Report | null>(null);
  openedAs = $state<string | null>(null);
  folder = $state<string | null>(null);
  dirty = $state(false);
  answers = $state<string[]>([]);
  openings = $state(0);
  /**
   * The report was opened by a step that previews or prints it: the screen shows its first page rather than its
   * settings, and the focus stays off its name box, where keys the person types next would rename it.
   */
  previewing = $state(false);
  ran = $state.raw<RunReport | null>(null);
  /** The count of sight changes heard when the last run was asked for (`news.sightChanges`). */
  private ranUnder = $state(0);
  ranOn = $state.raw<{ found: Find; what: string } | null>(null);
  running = $state(false);
  busy = $state(false);
  error = $state.raw<unknown>(null);
  olderHost = $state<'size' | 'styles' | null>(null);
  olderHostFoundSet = $state(false);
  olderHostEveryRecord = $state(false);
  olderHostWebPage = $state(false);
  /** An older host kept a certificate's panels without their sort or Read only. */
  olderHostPanels = $state(false);
  hostBefore171 = $state(false);
  webSavedTo = $state<string | null>(null);
  webPageSaved = $state<string | null>(null);
  webPageFailure = $state<string | null>(null);

  private runNumber = 0;
  private waiting: ReturnType<typeof setTimeout> | null = null;
  private inFlight: Promise<unknown> = Promise.resolve();
  private fallbackArmed = false;
  /** The run again that a change of the caller's sight started, while it lasts. */
  private sightRerun: Promise<void> | null = null;
  /** The fields a new crosstab or chart has yet to try when its start field holds too many values. */
  private startFields: string[] = [];

  get fields(): FieldDef[] {
    return this.table?.fields ?? [];
  }
  get saved(): SavedReport[] {
    return sortReports(this.savedList, language.current);
  }
  get folders(): string[] {
    const names = new Set(this.savedList.map((s) => s.folder ?? '').filter((f) => f !== ''));
    const collator = new Intl.Collator(language.current, { numeric: true, sensitivity: 'base' });
    return [...names].sort((a, b) => collator.compare(a, b));
  }
  get grouped() {
    return groupByFolder(this.saved);
  }
  get pins(): string[] {
    return this.board.reports;
  }
  get queryPins(): string[] {
    return this.board.queries;
  }
  get records(): string {
    return this.report?.records.records ?? 'all';
  }
  get namedFind(): SavedFind | null {
    const r = this.report?.records;
    return r?.records === 'saved' ? (this.finds.find((f) => f.name === r.value) ?? null) : null;
  }
  get findIsMissing(): boolean {
    return this.report?.records.records === 'saved' && this.namedFind === null;
  }
  /**
   * The last run while the caller's sight is the one it was asked under; null from the moment a change of the
   * role is heard until the run again lands, so that records or fields the role no longer shows are neither on
   * screen nor printed nor saved.
   */
  get current(): RunReport | null {
    return this.ranUnder === news.sightChanges ? this.ran : null;
  }

  get isList(): boolean {
    return this.report?.layout.layout === 'list';
  }

  fieldOf(ident: string): FieldDef | null {
    return this.fields.find((f) => f.ident === ident) ?? null;
  }
  headingFor(ident: string, heading: string | null): string {
    return heading || this.fieldOf(ident)?.display_name || ident;
  }
  forTable(table?: string | null): SavedReport[] {
    return table ? this.saved.filter((s) => s.report.table === table) : this.saved;
  }

  async load(table?: TableDef | null): Promise<void> {
    if (table) this.table = table;
    await this.loadSaved();
    const ident = this.table?.ident;
    if (!ident) return;
    try {
      const finds = await engineClient().finds(ident);
      const collator = new Intl.Collator(language.current, { numeric: true, sensitivity: 'base' });
      this.finds = [...finds].sort((a, b) => collator.compare(a.name, b.name));
    } catch {
      this.finds = [];
    }
  }

  /** The saved reports and the pin board, without the finds of the open table (the home board needs none). */
  async loadSaved(): Promise<void> {
    try {
      const [list, board] = await Promise.all([engineClient().reports(), engineClient().pins()]);
      this.savedList = list;
      this.board = board;
    } catch (failure) {
      this.savedList = [];
      this.error = failure;
    }
  }

  async loadPins(): Promise<void> {
    try {
      this.board = await engineClient().pins();
    } catch (failure) {
      this.error = failure;
    }
  }

  private clearNotes(): void {
    this.olderHost = null;
    this.olderHostFoundSet = false;
    this.olderHostEveryRecord = false;
    this.olderHostWebPage = false;
    this.olderHostPanels = false;
    this.webPageSaved = null;
    this.webPageFailure = null;
  }

  private dropRuns(): void {
    this.stopWaiting();
    this.runNumber++;
    this.running = false;
  }

  create(name: string, kind: ReportKind): void {
    const table = this.table;
    if (!table || name.trim() === '') return;
    this.previewing = false;
    this.dropRuns();
    this.clearNotes();
    this.report = newReport(name.trim(), kind, table.ident, table.fields, t, this.hostBefore171);
    this.fallbackArmed = kind === 'crosstab' && !this.hostBefore171;
    this.startFields = kind === 'crosstab' || kind === 'chart' ? fewValuesFirst(table.fields) : [];
    this.openedAs = null;
    this.folder = null;
    this.dirty = true;
    this.answers = [];
    this.ran = null;
    this.ranOn = null;
    this.error = null;
    this.webSavedTo = null;
    this.openings++;
  }

  /** Opens a saved report once unsaved designs are settled. */
  open(entry: SavedReport): void {
    closing.designsThen(
      () => this.openNow(entry),
      () => {},
      'report',
    );
  }

  openNow(entry: SavedReport, preview = false): void {
    this.previewing = preview;
    this.dropRuns();
    this.clearNotes();
    this.report = { ...entry.report, web_template: entry.report.web_template ?? null, found_set: entry.report.found_set ?? false };
    this.openedAs = entry.report.name;
    this.folder = entry.folder ?? null;
    this.answers = entry.report.parameters.map(() => '');
    this.dirty = false;
    this.ran = null;
    this.ranOn = null;
    this.error = null;
    this.fallbackArmed = false;
    this.startFields = [];
    this.webSavedTo = null;
    this.openings++;
    const name = entry.report.name;
    void webPageService()
      .savedTo(name)
      .then((path) => {
        if (this.openedAs === name) this.webSavedTo = path;
      })
      .catch(() => undefined);
  }

  /** Opens the saved report of that name, if it is listed. */
  openNamed(name: string): boolean {
    const entry = this.savedList.find((s) => s.report.name === name);
    if (!entry) return false;
    this.openNow(entry);
    return true;
  }

  close(): void {
    this.previewing = false;
    this.dropRuns();
    this.report = null;
    this.openedAs = null;
    this.folder = null;
    this.ran = null;
    this.ranOn = null;
    this.answers = [];
    this.dirty = false;
    this.olderHost = null;
  }

  change(edit: (report: Report) => Report): void {
    const now = this.report;
    if (!now) return;
    const next = edit(now);
    if (next === now) return;
    // A field chosen by hand is the person's: no other is tried in its place.
    this.startFields = [];
    this.report = next;
    this.dirty = true;
  }

  setFolder(folder: string | null): void {
    this.folder = folder && folder.trim() !== '' ? folder : null;
    this.dirty = true;
  }

  setAnswer(i: number, text: string): void {
    const next = [...this.answers];
    next[i] = text;
    this.answers = next;
  }

  /** Sets how the totals of a crosstab stand; chosen by hand, it ends the one-time fallback. */
  chooseSideBySide(on: boolean): void {
    this.fallbackArmed = false;
    this.change((r) => (r.layout.layout === 'crosstab' ? { ...r, layout: { ...r.layout, side_by_side: on } } : r));
  }

  runSoon(): void {
    this.stopWaiting();
    this.running = true;
    this.waiting = setTimeout(() => {
      this.waiting = null;
      void this.run();
    }, runWait);
  }

  stopWaiting(): void {
    if (this.waiting) clearTimeout(this.waiting);
    this.waiting = null;
  }

  /** The find Browse shows on this report's table, when the report covers Browse's records. */
  browseFound(report: Report): Find | null {
    if (!coversBrowse(report)) return null;
    const place = pageHost().areas.grid.place();
    if (!place || place.table !== report.table || place.find === null || place.find === undefined) return null;
    return structuredClone(place.find) as Find;
  }

  /** What Browse has found, in words: the saved find's name, else what the grid says it shows. */
  browseWhat(): string {
    const place = pageHost().areas.grid.place();
    if (!place) return '';
    const related = place.relatedTo as { record?: unknown; relationship?: unknown } | null;
    if (related && typeof related.record === 'string' && typeof related.relationship === 'string')
      return t('foundSet.related', { record: related.record, name: related.relationship });
    const criteria = findSummary(place.find, {
      translate: t,
      language: valueRegion(),
      fieldName: (c) => (c.via ? relatedFieldName(c.via, c.field, place.table) : (this.fieldOf(c.field)?.display_name ?? c.field)),
    });
    if (place.findName) return t('foundSet.byFind', { name: place.findName, criteria });
    return renderSaid(t, place.findSaid) ?? criteria;
  }

  get ranOnText(): string {
    return this.ranOn?.what ?? '';
  }

  /** Runs the open report, or the one given; only the newest run's answer is kept. */
  async run(given?: Report): Promise<RunReport | null> {
    const report = given ?? this.report;
    if (!report) return null;
    const number = ++this.runNumber;
    const under = news.sightChanges;
    this.running = true;
    const before = this.inFlight;
    const answers = given && given !== this.report ? [] : answersFor(report, this.answers, this.fields);
    const found = this.browseFound(report);
    const attempt = before.then(() => (number === this.runNumber ? engineClient().runReport(report as never, answers, found) : null));
    this.inFlight = attempt.catch(() => undefined);
    try {
      const ran = (await attempt) as RunReport | null;
      if (number !== this.runNumber || !ran) return null;
      this.ran = ran;
      this.ranUnder = under;
      if (found) await readRelatedTables(found, report.table);
      if (number !== this.runNumber) return null;
      this.ranOn = found ? { found, what: this.browseWhat() } : null;
      this.error = null;
      if (hostDroppedTextSize(report, ran.report)) this.olderHost = 'size';
      return ran;
    } catch (failure) {
      if (number !== this.runNumber) return null;
      if (isOlderHost(failure) && needsNewerCrosstab(report)) {
        this.hostBefore171 = true;
        const l = report.layout;
        if (!given && this.fallbackArmed && l.layout === 'crosstab' && l.side_by_side) {
          const without = { ...report, layout: { ...l, side_by_side: false } };
          if (!needsNewerCrosstab(without)) {
            this.fallbackArmed = false;
            this.report = without;
            this.dirty = true;
            return this.run();
          }
        }
      }
      const side = given ? null : tooManyOn(failure);
      const moved = side ? nextStartField(report, side, this.startFields) : null;
      if (moved) {
        const l = moved.layout;
        const tried = l.layout === 'chart' ? [l.label] : l.layout === 'crosstab' ? [l.down, l.across] : [];
        const was = report.layout;
        const before = was.layout === 'chart' ? [was.label] : was.layout === 'crosstab' ? [was.down, was.across] : [];
        this.startFields = this.startFields.filter((f) => !tried.includes(f) && !before.includes(f));
        this.report = moved;
        this.dirty = true;
        return this.run();
      }
      // An answer too large to carry leaves the last pages in place under the refusal.
      if (!isTooLarge(failure)) this.ran = null;
      this.error = failure;
      return null;
    } finally {
      if (number === this.runNumber) this.running = false;
    }
  }

  /**
   * Takes the form designed for the certificate of that name into its layout, and saves a report opened
   * from the saved ones; throws when that certificate is no longer open or its save is refused.
   */
  async takeCertificateForm(name: string, form: Form): Promise<void> {
    const report = this.report;
    if (!report || report.name !== name || report.layout.layout !== 'certificate') throw new SaidError('forms.certificateGone');
    this.change((r) => ({ ...r, layout: { layout: 'certificate', form } }));
    if (this.openedAs !== null && !(await this.save())) throw this.error ?? new SaidError('forms.certificateGone');
  }

  async save(): Promise<boolean> {
    const report = this.report;
    if (!report) return false;
    this.busy = true;
    try {
      const stored = await engineClient().saveReport(report, this.folder, this.openedAs);
      this.olderHost = hostDroppedTextSize(report, stored) ? 'size' : hostDroppedCertificateStyles(report, stored) ? 'styles' : null;
      this.olderHostPanels =
        report.layout.layout === 'certificate' && stored.layout.layout === 'certificate' && hostDroppedPanelSettings(report.layout.form, stored.layout.form);
      this.olderHostWebPage = hostDroppedWebTemplate(report, stored);
      this.olderHostFoundSet = hostDroppedFoundSet(report, stored);
      this.report = { ...stored, found_set: stored.found_set ?? false };
      this.openedAs = stored.name;
      this.dirty = false;
      this.error = null;
      await this.load();
      refreshPanelLists(stored.table);
      return true;
    } catch (failure) {
      if (isOlderHost(failure) && report.every_record) this.olderHostEveryRecord = true;
      else this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  async moveReport(entry: SavedReport, folder: string | null): Promise<void> {
    try {
      await engineClient().saveReport(entry.report, folder, entry.report.name);
      if (this.openedAs === entry.report.name) this.folder = folder;
      await this.load();
    } catch (failure) {
      this.error = failure;
    }
  }

  async togglePin(name: string): Promise<void> {
    try {
      this.board = this.pins.includes(name) ? await engineClient().unpinReport(name) : await engineClient().pinReport(name);
    } catch (failure) {
      this.error = failure;
    }
  }

  async togglePinQuery(name: string): Promise<void> {
    try {
      this.board = this.queryPins.includes(name) ? await engineClient().unpinQuery(name) : await engineClient().pinQuery(name);
    } catch (failure) {
      this.error = failure;
    }
  }

  async deleteReport(name: string): Promise<void> {
    try {
      await engineClient().deleteReport(name);
      if (this.openedAs === name) this.close();
      await this.load();
      refreshPanelLists(this.table?.ident ?? null);
    } catch (failure) {
      this.error = failure;
    }
  }

  chooseTemplate = async (): Promise<void> => {
    const report = this.report;
    if (!report) return;
    const picked = await webPageService().chooseTemplate(report.name, report.web_template);
    if (picked) this.change((r) => ({ ...r, web_template: picked }));
  };

  clearTemplate(): void {
    this.change((r) => ({ ...r, web_template: null }));
  }

  /**
   * The caller's sight changed (records, fields or rights of a role): the open report's table is read again as
   * the role shows it now, with the saved reports and finds, and the report runs again.
   */
  sightChanged(): Promise<void> {
    const rerun: Promise<void> = (async () => {
      const ident = this.table?.ident;
      if (!ident) return;
      this.dropRuns();
      this.running = this.report !== null;
      try {
        this.table = await schema.describe(ident, true);
      } catch (failure) {
        this.error = failure;
        this.running = false;
        return;
      }
      await this.load();
      if (this.report) await this.run();
    })().finally(() => {
      if (this.sightRerun === rerun) this.sightRerun = null;
    });
    this.sightRerun = rerun;
    return rerun;
  }

  /** The run to save once a file is chosen: the one under the caller's sight now, after a run again under way. */
  private async runToSave(): Promise<{ run: ReportRun; fields: FieldDef[] } | null> {
    while (this.sightRerun) await this.sightRerun;
    const ran = this.current;
    return ran ? { run: webPageRun(ran), fields: this.fields } : null;
  }

  /** Saves the last run as a web page: to the same file again, or to one chosen now. */
  async saveWebPage(again = false, reader: CertificateReader | null = null): Promise<void> {
    const report = this.report;
    const ran = this.current;
    if (!report || !ran) return;
    this.webPageSaved = null;
    this.webPageFailure = null;
    try {
      const saved = await exportWebPage(
        webPageRun(ran),
        this.fields,
        {
          to: again ? this.webSavedTo : null,
          suggested: this.webSavedTo ?? suggestedWebPageName(report),
          template: report.web_template,
          fresh: () => this.runToSave(),
        },
        reader,
      );
      if (saved) this.webPageSaved = this.webSavedTo = saved.path;
    } catch (failure) {
      this.webPageFailure = failure instanceof WebPageRefusalError ? webPageRefusalText(failure.refusal, t) : messageOf(failure);
    }
  }

  /** Forgets the table and everything open (a database change). */
  reset(): void {
    this.close();
    this.table = null;
    this.savedList = [];
    this.finds = [];
    this.board = { reports: [], queries: [] };
    this.error = null;
  }
}

export const reports = new ReportsStore();

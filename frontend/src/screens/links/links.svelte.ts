// The links store: follows record links in this window, asks which database to open when the link's
// database is not the one open here, shows what happened on the way, and copies links.
import type { KnownHost, NearbyHost, RecentDatabase } from '../../wire/protocol';
import { engineClient } from '../../engine/client';
import { HostError, errorSaid } from '../../engine/errors';
import { app } from '../../app/appStore.svelte';
import { connection } from '../../app/connection.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { pageHost } from '../../engine/host';
import { files } from '../../app/files.svelte';
import { onLanding } from '../../app/landing.svelte';
import { cleanLinkName, isNewerLink, normalizeDatabaseId, readRecordLink, writeRecordLink, type RecordLink } from '../../wire/recordLink';

export type Target = { kind: 'file'; path: string; name: string } | { kind: 'host'; host: KnownHost };

export type Question =
  | { kind: 'malformed' }
  | { kind: 'newer' }
  | { kind: 'open'; link: string; name: string; to: Target }
  | { kind: 'which'; link: string; to: Target[] }
  | { kind: 'signIn'; link: string; name: string; host: KnownHost; failure: unknown }
  | { kind: 'missing'; link: string; name: string; path: string }
  | { kind: 'replaced'; link: string; path: string }
  | { kind: 'unknown'; link: string; name: string | null };

export type Note =
  | { kind: 'shownAll' }
  | { kind: 'formGone'; form: string }
  | { kind: 'tableGone'; table: string }
  | { kind: 'findLeft' }
  | { kind: 'notOnPage' }
  | { kind: 'deleted'; database: string; table: string; id: number; failure: unknown }
  | { kind: 'refused'; failure: unknown }
  | { kind: 'problem'; failure: unknown }
  | { kind: 'notTaken'; failure: unknown }
  | { kind: 'otherWindow' };

export const copyMs = 4000;
const pageSize = 50;

class LinksStore {
  question = $state<Question | null>(null);
  notes = $state<Note[]>([]);
  landedOn = $state<{ database: string; table: string; id: number } | null>(null);
  historyOf = $state<{ database: string; table: string; id: number } | null>(null);
  busy = $state(false);
  copied = $state<'form' | 'table' | 'row' | null>(null);
  copyProblem = $state<{ from: string; why: 'noIdentity' | 'noIdentityHost' | 'clipboard' } | null>(null);

  private queue: { text: string; turn: number }[] = [];
  private turn = 0;
  private queued = 0;
  private started = false;
  private earlyFiles: string[] = [];
  private earlyNew: { path: string; display_name: string }[] = [];
  private processing: Promise<void> | null = null;
  private copyTimer: ReturnType<typeof setTimeout> | null = null;

  get warning(): boolean {
    return this.notes.some((n) => !['shownAll', 'formGone', 'findLeft', 'otherWindow'].includes(n.kind));
  }

  private thisDatabase(): string | null {
    return normalizeDatabaseId(app.report?.database_id ?? '');
  }

  async collect(): Promise<void> {
    const before = this.queued;
    let arrived;
    try {
      arrived = await pageHost().arrivals.take();
    } catch (failure) {
      this.notes = [{ kind: 'notTaken', failure }];
      return;
    }
    if (this.queued === before) for (const link of arrived.links ?? []) this.enqueue(link);
    const newOnes = arrived.new_databases ?? [];
    if (!this.started) {
      this.earlyFiles.push(...(arrived.files ?? []));
      this.earlyNew.push(...newOnes);
      return;
    }
    for (const path of arrived.files ?? []) await files.openPath(path);
    for (const made of newOnes) await files.createAt(made.path, made.display_name);
    await this.process();
  }

  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    for (const path of this.earlyFiles.splice(0)) await files.openPath(path);
    for (const made of this.earlyNew.splice(0)) await files.createAt(made.path, made.display_name);
    await this.collect();
  }

  open(link: string): Promise<void> {
    this.enqueue(link);
    return this.process();
  }

  private enqueue(text: string): void {
    this.turn++;
    this.queued++;
    this.queue.push({ text, turn: this.turn });
  }

  private process(): Promise<void> {
    if (this.processing) return this.processing;
    this.processing = (async () => {
      while (this.queue.length) {
        const next = this.queue.shift()!;
        if (next.turn !== this.turn) continue;
        await this.handle(next.text, next.turn);
      }
    })().finally(() => (this.processing = null));
    return this.processing;
  }

  private moved(turn: number): boolean {
    return turn !== this.turn;
  }

  private async handle(text: string, turn: number): Promise<void> {
    this.question = null;
    this.notes = [];
    const link = readRecordLink(text);
    if (!link) {
      this.question = { kind: isNewerLink(text) ? 'newer' : 'malformed' };
      return;
    }
    if (link.database === this.thisDatabase()) {
      await this.followHere(link, turn);
      return;
    }
    let taken = false;
    try {
      taken = await pageHost().arrivals.handOver(text);
    } catch {
      taken = false;
    }
    if (this.moved(turn)) return;
    if (taken) {
      this.notes = [{ kind: 'otherWindow' }];
      return;
    }
    const [recent, known] = await Promise.all([
      pageHost()
        .files?.recentForLinks()
        .catch(() => [] as RecentDatabase[]) ?? Promise.resolve([] as RecentDatabase[]),
      pageHost()
        .sharing?.known()
        .catch(() => [] as KnownHost[]) ?? Promise.resolve([] as KnownHost[]),
    ]);
    if (this.moved(turn)) return;
    const same = (id: string | null) => normalizeDatabaseId(id ?? '') === link.database;
    const candidates = recent.filter((r) => r.exists && same(r.database_id));
    let host: KnownHost | null = null;
    for (const h of known.filter((k) => same(k.database_id))) {
      if (!host || (h.last_connected ?? '') >= (host.last_connected ?? '')) host = h;
    }
    const fresh = candidates.filter((c) => !c.set_aside);
    const chosen = fresh.length > 0 || host ? fresh : candidates;
    const targets: Target[] = chosen.map((c) => ({ kind: 'file', path: c.path, name: c.display_name }));
    if (host) targets.push({ kind: 'host', host });
    if (targets.length === 1) {
      const only = targets[0]!;
      this.question = { kind: 'open', link: text, name: only.kind === 'file' ? only.name : only.host.database, to: only };
    } else if (targets.length > 1) this.question = { kind: 'which', link: text, to: targets };
    else {
      const gone = recent.find((r) => !r.exists && same(r.database_id));
      this.question = gone
        ? { kind: 'missing', link: text, name: gone.display_name, path: gone.path }
        : { kind: 'unknown', link: text, name: link.databaseName ? cleanLinkName(link.databaseName) : null };
    }
  }

  async openAt(target: Target): Promise<void> {
    const q = this.question;
    if (!q || !('link' in q)) return;
    if (target.kind === 'host') {
      this.question = { kind: 'signIn', link: q.link, name: target.host.database, host: target.host, failure: null };
      return;
    }
    const turn = this.turn;
    this.question = null;
    const link = readRecordLink(q.link)!;
    const landed = await files.openPath(target.path, () => this.afterOpening(link, turn, target.path));
    if (!landed && files.problem && !this.moved(turn)) this.notes = [{ kind: 'problem', failure: files.failure }];
  }

  async openInNewWindow(target: Extract<Target, { kind: 'file' }>): Promise<void> {
    const q = this.question;
    if (!q || !('link' in q)) return;
    this.question = null;
    const ok = await files.openInNewWindow(target.path);
    if (!ok) {
      if (files.problem) this.notes = [{ kind: 'problem', failure: files.failure }];
      return;
    }
    const link = readRecordLink(q.link);
    let taken = false;
    try {
      taken = link ? await pageHost().arrivals.handOver(writeRecordLink(link)) : false;
    } catch {
      taken = false;
    }
    if (taken) this.notes = [{ kind: 'otherWindow' }];
    else this.question = { kind: 'replaced', link: q.link, path: target.path };
  }

  async signIn(login: string, password: string): Promise<void> {
    const q = this.question;
    const sharing = pageHost().sharing;
    if (q?.kind !== 'signIn' || this.busy || !sharing) return;
    this.busy = true;
    const turn = this.turn;
    try {
      await pageHost().areas.pressing.stopRuns();
      await pageHost().areas.imports.stop();
      const nearby = (await sharing.nearby().catch(() => [] as NearbyHost[])).find((n) => n.fingerprint === q.host.fingerprint);
      const addresses = [
        ...(nearby?.addresses.length ? nearby.addresses : nearby?.address ? [nearby.address] : []),
        ...(q.host.address ? [q.host.address] : []),
      ];
      const host: NearbyHost = {
        instance: nearby?.instance ?? q.host.server,
        database: q.host.database,
        server: q.host.server,
        fingerprint: q.host.fingerprint,
        addresses,
        address: addresses[0] ?? null,
        protocol: nearby?.protocol ?? 1,
      };
      const joined = await sharing.connect(host, login, password);
      if (this.moved(turn)) {
        await sharing.disconnect().catch(() => connection.tookSeat(joined));
        return;
      }
      this.question = null;
      connection.tookSeat(joined);
      const report = await pageHost().restore?.openReport();
      const link = readRecordLink(q.link)!;
      if (report) await files.landed(report, () => this.afterOpening(link, turn, null));
    } catch (failure) {
      if (!this.moved(turn) && this.question === q) this.question = { ...q, failure };
    } finally {
      this.busy = false;
    }
  }

  private async afterOpening(link: RecordLink, turn: number, path: string | null): Promise<boolean> {
    if (this.moved(turn)) return false;
    if (this.thisDatabase() === link.database) return this.followHere(link, turn);
    this.question = path !== null ? { kind: 'replaced', link: writeRecordLink(link), path } : { kind: 'unknown', link: writeRecordLink(link), name: null };
    return false;
  }

  /** Shows the link's table (and record) in this window; true when it was followed. */
  private async followHere(link: RecordLink, turn: number): Promise<boolean> {
    this.busy = true;
    this.notes = [];
    this.landedOn = null;
    const notes: Note[] = [];
    try {
      try {
        await engineClient().table(link.table);
      } catch (failure) {
        const said = failure instanceof HostError ? errorSaid(failure.cause) : null;
        this.notes =
          failure instanceof HostError && failure.kind === 'not_found' && said?.key === 'schema.noSuchTable'
            ? [{ kind: 'tableGone', table: cleanLinkName(link.tableName ?? link.table) }]
            : [{ kind: 'refused', failure }];
        return false;
      }
      if (this.moved(turn)) return false;
      let form: string | null = null;
      if (link.form) {
        try {
          const forms = await engineClient().forms(link.table);
          if (forms.some((f) => f.form.name === link.form)) form = link.form;
          else notes.push({ kind: 'formGone', form: cleanLinkName(link.form) });
        } catch (failure) {
          notes.push({ kind: 'refused', failure });
        }
      }
      if (navigation.view.screen === 'find' && document.querySelector('[data-find-typed="true"]')) notes.push({ kind: 'findLeft' });
      await pageHost().areas.pressing.stopRuns();
      const land = async () => {
        if (link.kind === 'record' && link.record !== undefined) await this.locate(link, notes);
        navigation.openTable(link.table, form);
        this.notes = notes;
      };
      if (pageHost().areas.grid.table() && pageHost().areas.grid.table() !== link.table) {
        await new Promise<void>((resolve) => pageHost().areas.grid.leaveThen(() => void land().then(resolve), resolve));
      } else await land();
      return !this.moved(turn);
    } finally {
      this.busy = false;
    }
  }

  private async locate(link: RecordLink, notes: Note[]): Promise<void> {
    const id = link.record!;
    const current = pageHost().areas.grid.place();
    // The find and sort in force belong to the table the grid shows; another table's are not used.
    const here = current && current.table === link.table ? current : null;
    let find = here?.find ?? null;
    const sort = here?.sort ?? [];
    try {
      let position = await engineClient().locateRecord(link.table, id, find, sort, link.made ?? null);
      if (position === null && find) {
        notes.push({ kind: 'shownAll' });
        find = null;
        position = await engineClient().locateRecord(link.table, id, null, sort, link.made ?? null);
      }
      if (position === null || position === undefined) return;
      const offset = Math.floor(position / pageSize) * pageSize;
      const shown = here !== null && !here.busy && here.offset === offset && find === here.find && pageHost().areas.grid.showRow(id);
      if (!shown) {
        // A position found within the find is a position among the records it found, so the find stays.
        const kept = find !== null && here !== null;
        await pageHost().areas.grid.restore({
          table: link.table,
          find,
          findName: kept ? here.findName : null,
          findSaid: kept ? here.findSaid : null,
          relatedTo: kept ? here.relatedTo : null,
          sort,
          id,
          offset,
          busy: false,
        });
        if (!pageHost().areas.grid.showRow(id)) {
          notes.push({ kind: 'notOnPage' });
          return;
        }
      }
      this.landedOn = { database: link.database, table: link.table, id };
    } catch (failure) {
      const said = failure instanceof HostError ? errorSaid(failure.cause) : null;
      if (failure instanceof HostError && failure.kind === 'not_found' && said?.key === 'record.deleted') {
        notes.push({ kind: 'deleted', database: link.database, table: link.table, id, failure });
      } else notes.push({ kind: 'refused', failure });
    }
  }

  dismiss(): void {
    this.turn++;
    this.question = null;
  }

  dismissNotes(): void {
    this.notes = [];
  }

  dismissCopyProblem(): void {
    this.copyProblem = null;
  }

  /** The window changed database or connection: a question about a link is judged again. */
  forget(): void {
    const q = this.question;
    this.question = null;
    this.notes = [];
    this.landedOn = null;
    this.historyOf = null;
    this.copied = null;
    this.copyProblem = null;
    if (q && 'link' in q && q.kind !== 'signIn') this.enqueue(q.link);
  }

  /**
   * Whether the deletion a "deleted" note is about can be undone from the note: the record is in this
   * window's database, the grid shows its table, and the grid's last deletion that can be put back holds it.
   */
  canPutBack(note: Note): boolean {
    if (note.kind !== 'deleted' || note.database !== this.thisDatabase()) return false;
    const table = pageHost().areas.grid.table();
    const offer = pageHost().areas.grid.undoable();
    return table === note.table && offer !== null && (offer.table ?? table) === note.table && offer.ids.includes(note.id);
  }

  /** Puts back the record a "deleted" note is about, through the grid's undo; the notes go once it is back. */
  async putBack(note: Note): Promise<boolean> {
    if (!this.canPutBack(note)) return false;
    const back = await pageHost().areas.grid.undo();
    if (back) this.notes = [];
    return back;
  }

  showHistory(table: string, id: number): void {
    this.historyOf = { database: this.thisDatabase() ?? '', table, id };
  }

  linkTo(record: { id: number; made?: string | null } | null, table: string | null, tableName?: string): string | null {
    const database = this.thisDatabase();
    if (!database || !table) return null;
    return writeRecordLink({
      kind: record ? 'record' : 'table',
      database,
      table,
      record: record?.id,
      form: navigation.currentForm ?? undefined,
      databaseName: app.databaseName ?? undefined,
      tableName,
      made: record?.made ?? undefined,
    });
  }

  async copy(record: { id: number; made?: string | null } | null, from: 'form' | 'table' | 'row', table: string | null, tableName?: string): Promise<void> {
    this.copied = null;
    this.copyProblem = null;
    const link = this.linkTo(record, table, tableName);
    if (!link) {
      this.copyProblem = { from, why: connection.remote ? 'noIdentityHost' : 'noIdentity' };
      return;
    }
    try {
      await navigator.clipboard.writeText(link);
    } catch {
      this.copyProblem = { from, why: 'clipboard' };
      return;
    }
    this.copied = from;
    if (this.copyTimer) clearTimeout(this.copyTimer);
    this.copyTimer = setTimeout(() => (this.copied = null), copyMs);
  }
}

export const links = new LinksStore();
onLanding.push(() => links.forget());
connection.whenSeated(() => links.forget());

// The home board: every pinned report and saved query, each run afresh and kept as a card in pin order.
import { engineClient } from '../../engine/client';
import type { FieldDef } from '../../wire/protocol';
import type { QueryRun, RunReport, SavedQuery } from '../../wire/generated/commands';
import type { SavedReport } from '../../wire/generated/commands';
import { schema } from '../../app/schema.svelte';
import { apps } from '../../app/apps.svelte';
import { queries } from '../../app/designs/findsList.svelte';
import { reports, type ReportsStore } from '../reports/reports.svelte';

export interface ReportCard {
  name: string;
  entry: SavedReport | null;
  ran: RunReport | null;
  fields: FieldDef[];
  /** A failure, or the key of a message. */
  problem: { failure: unknown } | { key: string; params: Record<string, string> } | null;
}

export interface QueryCard {
  entry: SavedQuery;
  ran: QueryRun | null;
  problem: unknown;
}

export class HomeStore {
  reportCards = $state.raw<ReportCard[]>([]);
  queryCards = $state.raw<QueryCard[]>([]);
  loading = $state(false);
  failure = $state<unknown>(null);
  private round = 0;

  constructor(private readonly store: ReportsStore = reports) {}

  async load(): Promise<void> {
    const round = ++this.round;
    this.loading = true;
    try {
      if (schema.tables.length === 0) await schema.load();
      await this.store.loadSaved();
      const board = this.store.board;
      const cards = await Promise.all(board.reports.map((name) => this.reportCard(name)));
      if (round !== this.round) return;
      this.reportCards = cards.filter((c): c is ReportCard => c !== null);
      await queries.load();
      const saved = queries.saved as unknown as SavedQuery[];
      const queryCards = await Promise.all(
        board.queries.map(async (name): Promise<QueryCard | null> => {
          const entry = saved.find((q) => q.name === name);
          if (!entry || !apps.shows(entry.query.table)) return null;
          try {
            return { entry, ran: await engineClient().runQuery(entry.query), problem: null };
          } catch (failure) {
            return { entry, ran: null, problem: failure };
          }
        }),
      );
      if (round !== this.round) return;
      this.queryCards = queryCards.filter((c): c is QueryCard => c !== null);
    } catch (failure) {
      // The cards stay as they were.
      this.failure = failure;
    } finally {
      if (round === this.round) this.loading = false;
    }
  }

  private async reportCard(name: string): Promise<ReportCard | null> {
    const entry = (this.store.savedList as unknown as SavedReport[]).find((s) => s.report.name === name) ?? null;
    if (!entry) return { name, entry: null, ran: null, fields: [], problem: { key: 'home.unreadable', params: { name } } };
    if (!apps.shows(entry.report.table)) return null;
    // The table is described while the report runs: a first visit waits for one answer, not two in turn.
    const [described, ran] = await Promise.allSettled([schema.describe(entry.report.table), engineClient().runReport(entry.report, [])]);
    if (described.status === 'rejected') return { name, entry, ran: null, fields: [], problem: { failure: described.reason } };
    const fields: FieldDef[] = described.value.fields;
    if (ran.status === 'rejected') return { name, entry, ran: null, fields, problem: { failure: ran.reason } };
    return { name, entry, ran: ran.value, fields, problem: null };
  }

  /** Unpins and takes the card off at once, without running the board again. */
  async unpinReport(name: string): Promise<void> {
    this.reportCards = this.reportCards.filter((c) => c.name !== name);
    await this.store.togglePin(name);
  }

  async unpinQuery(name: string): Promise<void> {
    this.queryCards = this.queryCards.filter((c) => c.entry.name !== name);
    await this.store.togglePinQuery(name);
  }
}

export const home = new HomeStore();

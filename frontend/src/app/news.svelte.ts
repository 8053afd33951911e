// The news store: asks the engine for what changed every 5 seconds and whenever the shell nudges,
// and brings the affected stores up to date.
import { engineClient } from '../engine/client';
import type { Notice, Whole } from '../wire/protocol';
import { pageHost } from '../engine/host';
import { app } from './appStore.svelte';
import { schema } from './schema.svelte';

export const newsInterval = 5000;
/** A catch-up that has had no answer for this long says the engine (a host, across the network) is not answering. */
export const silentAfter = 4000;

class NewsStore {
  seen = $state<Whole>(0);
  /** The catch-up under way has had no answer for `silentAfter`: a host behind a slow or cut network. */
  unanswered = $state(false);
  /**
   * Counts the changes heard of what the caller's role shows (people changed, or everything read again). A
   * report run under an earlier count is neither shown, printed nor saved: it may hold records and fields the
   * role no longer shows.
   */
  sightChanges = $state(0);
  private timer: ReturnType<typeof setInterval> | null = null;
  #running: Promise<void> | null = null;
  #again = false;

  /** The stores over the news that hear of a catch-up that failed (the seat at a host) and of a renamed database. */
  #failed: ((failure: unknown) => void)[] = [];
  #renamed: ((name: string) => void)[] = [];
  whenFailed(heard: (failure: unknown) => void): void {
    this.#failed.push(heard);
  }
  whenRenamed(heard: (name: string) => void): void {
    this.#renamed.push(heard);
  }

  get running(): boolean {
    return this.timer !== null;
  }

  /**
   * One catch-up. A nudge while one runs does not ask again from the same number (which would
   * handle the same notices twice): it asks once more after it, from what that one saw.
   */
  check(): Promise<void> {
    if (this.#running) {
      this.#again = true;
      return this.#running;
    }
    this.#running = (async () => {
      try {
        do {
          this.#again = false;
          await this.checkOnce();
        } while (this.#again);
      } finally {
        this.#running = null;
      }
    })();
    return this.#running;
  }

  private async checkOnce(): Promise<void> {
    let answer;
    const silence = setTimeout(() => (this.unanswered = true), silentAfter);
    try {
      answer = await engineClient().catchUp(this.seen);
    } catch (failure) {
      // A host that went away says so here first, before anyone saves.
      for (const heard of this.#failed) heard(failure);
      return;
    } finally {
      clearTimeout(silence);
      this.unanswered = false;
    }
    this.seen = answer.high;
    const grid = pageHost().areas.grid;
    const shown = grid.table();
    if (answer.start_over) {
      await this.readEverything(false);
      return;
    }
    let schemaChange = false;
    let peopleChange = false;
    let rowsChange = false;
    let panelNoted = false;
    const changed: unknown[] = [];
    const departed: unknown[] = [];
    for (const notice of answer.notices as Notice[]) {
      switch (notice.notice) {
        case 'schema_changed':
          schemaChange = true;
          break;
        case 'people_changed':
          schemaChange = true;
          peopleChange = true;
          break;
        case 'database_renamed':
          app.renamed(notice.display_name);
          for (const heard of this.#renamed) heard(notice.display_name);
          break;
        case 'row_changed':
        case 'row_deleted':
          if (pageHost().areas.panels.noticed(notice)) panelNoted = true;
          pageHost().areas.choices.noticed(notice.table);
          if (notice.table === shown) {
            rowsChange = true;
            (notice.notice === 'row_changed' ? changed : departed).push(notice.id);
          }
          break;
        case 'record_busy':
          if (pageHost().areas.panels.noticed(notice)) panelNoted = true;
          if (notice.table === shown) grid.markBusy(notice.id, notice.holder, notice.yours);
          break;
        case 'record_freed':
          if (pageHost().areas.panels.noticed(notice)) panelNoted = true;
          if (notice.table === shown) grid.markFreed(notice.id);
          break;
        case 'maintenance_on':
          app.maintenanceBy = notice.holder;
          break;
        case 'maintenance_off':
          app.maintenanceBy = null;
          break;
        case 'restore_waiting':
          app.restoreWaiting = notice.moment;
          break;
        case 'restore_withdrawn':
          app.restoreWaiting = null;
          break;
      }
    }
    // The deleted records are known before the page without them lands, so that a record shown alone keeps its place.
    if (shown && departed.length) grid.markDeparted(departed);
    // Before anything is read again, so that no report stays on screen under the old sight meanwhile.
    if (peopleChange) this.sightChanges++;
    if (schemaChange) {
      await schema.reintrospect();
      if (shown) await grid.reload();
      await pageHost().areas.panels.rereadAll();
      const lists = pageHost().areas.lists;
      await Promise.all([lists.reloadMacros(), lists.reloadGrids(), lists.reloadVariables(), lists.reloadMessageTables()]);
    }
    if (peopleChange) await pageHost().areas.lists.reloadPeople();
    if (!schemaChange && shown && (rowsChange || panelNoted)) await grid.refreshKeepingEdits();
    if (shown && changed.length) grid.markChanged(changed);
  }

  /** Reads again all that notices may have changed; `keepEdits` keeps the person's unsaved grid edits. */
  private async readEverything(keepEdits: boolean): Promise<void> {
    const grid = pageHost().areas.grid;
    // The news that was missed may have changed the role.
    this.sightChanges++;
    await schema.reintrospect();
    if (grid.table()) await (keepEdits ? grid.refreshKeepingEdits() : grid.reload());
    await pageHost().areas.panels.rereadAll();
    try {
      app.heard(await engineClient().info());
    } catch {
      // The next check tries again.
    }
  }

  /**
   * After the program could not be reached: its pushes were missed and reads may have failed, so
   * everything is read again (unsaved edits kept) and what was seen moves to the engine's number.
   */
  async recover(): Promise<void> {
    try {
      this.seen = (await engineClient().catchUp(this.seen)).high;
    } catch {
      return;
    }
    await this.readEverything(true);
  }

  /** A check, unless the number given is not above what was seen. */
  nudge(number?: number | bigint): Promise<void> | undefined {
    if (number !== undefined && number !== null && !(number > this.seen)) return undefined;
    return this.check();
  }

  start(): void {
    if (this.timer) return;
    this.timer = setInterval(() => void this.check(), newsInterval);
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  /** Forgets what was seen and learns the current number without handling any notice. */
  async restart(): Promise<void> {
    this.seen = 0;
    try {
      this.seen = (await engineClient().catchUp(0)).high;
    } catch {
      // Stays 0; the next check learns it.
    }
  }
}

export const news = new NewsStore();

// The app store: the database this window has open, its start notice, its maintenance holder and a restore
// waiting or done at the computer that holds it.
import type { DatabaseInfo, OpenedDatabase, StartNotice } from '../wire/protocol';
import { engineClient } from '../engine/client';
import { pageHost } from '../engine/host';

class AppStore {
  report = $state<OpenedDatabase | null>(null);
  loaded = $state(false);
  opened = $state(0);
  maintenanceBy = $state<string | null>(null);
  /** A restore waits at the computer that holds the database, back to this moment (empty when unsaid); null when none. */
  restoreWaiting = $state<string | null>(null);
  /** The moment the database was put back to when it last opened from a restore (empty when unsaid); null when not. */
  restoredTo = $state<string | null>(null);
  private restoredToSeen = $state(false);
  startNotice = $state<StartNotice | null>(null);
  private acknowledged = $state(false);
  private startDismissed = false;

  get databaseName(): string | null {
    const name = this.report?.display_name ?? '';
    return name === '' ? null : name;
  }

  get restoreApplied() {
    return this.acknowledged ? null : (this.report?.restore ?? null);
  }

  /** What was restored at the host since its last opening, unless the person has taken note of it. */
  get restoredAtHost(): string | null {
    return this.restoredToSeen ? null : this.restoredTo;
  }

  acknowledgeRestoredAtHost(): void {
    this.restoredToSeen = true;
  }

  /** The state of the database that holds for everyone: who holds maintenance, and a restore waiting or done. */
  heard(info: DatabaseInfo): void {
    const waiting = info.restore_waiting ?? null;
    const restoredTo = info.restored_to ?? null;
    // A restore that took effect after the one the person took note of is told afresh: another
    // moment, or the moment that was waiting and waits no longer.
    const tookEffect = this.restoreWaiting !== null && waiting === null && restoredTo === this.restoreWaiting;
    if (restoredTo !== null && (restoredTo !== this.restoredTo || tookEffect)) this.restoredToSeen = false;
    this.maintenanceBy = info.maintenance ?? null;
    this.restoreWaiting = waiting;
    this.restoredTo = restoredTo;
  }

  private async learnMaintenance(keep: boolean): Promise<void> {
    try {
      this.heard(await engineClient().info());
    } catch {
      if (!keep) {
        this.maintenanceBy = null;
        this.restoreWaiting = null;
        this.restoredTo = null;
      }
    }
  }

  async load(): Promise<void> {
    this.opened++;
    try {
      this.report = (await pageHost().restore?.openReport()) ?? null;
    } catch {
      this.report = null;
    }
    this.loaded = true;
    const files = pageHost().files;
    if (!this.startDismissed && files?.startNotice) {
      try {
        const notice = await files.startNotice();
        this.startNotice = notice && (notice.not_found || notice.refused) ? notice : null;
      } catch {
        this.startNotice = null;
      }
    }
    await this.learnMaintenance(true);
  }

  dismissStart(): void {
    this.startDismissed = true;
    this.startNotice = null;
  }

  acknowledgeRestore(): void {
    this.acknowledged = true;
  }

  renamed(name: string): void {
    if (this.report) this.report = { ...this.report, display_name: name };
  }

  async switched(report: OpenedDatabase): Promise<void> {
    this.opened++;
    this.acknowledged = false;
    this.restoredToSeen = false;
    this.dismissStart();
    this.report = report;
    this.loaded = true;
    await this.learnMaintenance(false);
  }

  /** Back to nothing known (tests, a page starting again). */
  reset(): void {
    this.report = null;
    this.loaded = false;
    this.maintenanceBy = null;
    this.restoreWaiting = null;
    this.restoredTo = null;
    this.restoredToSeen = false;
    this.startNotice = null;
    this.acknowledged = false;
    this.startDismissed = false;
  }
}

export const app = new AppStore();

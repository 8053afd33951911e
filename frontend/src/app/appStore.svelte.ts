// The app store: the database this window has open, its start notice and its maintenance holder.
import type { OpenedDatabase, StartNotice } from '../wire/protocol';
import { engineClient } from '../engine/client';
import { pageHost } from '../engine/host';

class AppStore {
  report = $state<OpenedDatabase | null>(null);
  loaded = $state(false);
  opened = $state(0);
  maintenanceBy = $state<string | null>(null);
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

  private async learnMaintenance(keep: boolean): Promise<void> {
    try {
      this.maintenanceBy = (await engineClient().info()).maintenance ?? null;
    } catch {
      if (!keep) this.maintenanceBy = null;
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
    this.startNotice = null;
    this.acknowledged = false;
    this.startDismissed = false;
  }
}

export const app = new AppStore();

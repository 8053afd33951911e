// The update store: whether a newer build is offered, and who keeps this copy up to date.
import type { Latest } from '../../wire/protocol';
import { pageHost } from '../../engine/host';
import { openAddress } from '../../ui/openAddress';
import { readStored, removeStored, writeStored } from '../../local/storage';

export type Checked = 'not_yet' | 'newer' | 'current' | 'managed' | 'failed';

class UpdateStore {
  latest = $state<Latest | null>(null);
  checked = $state<Checked>('not_yet');
  busy = $state(false);
  dismissed = $state(false);
  skipped = $state<string | null>(readStored('Velk.update.skipped'));
  enabled = $state(readStored('Velk.update.check') !== 'off');
  keeper = $state<string | null>(null);

  get offered(): Latest | null {
    const l = this.latest;
    return l && !this.dismissed && l.version !== this.skipped ? l : null;
  }

  async check(): Promise<void> {
    this.busy = true;
    try {
      const answer = await pageHost().updates.latest();
      if (answer === 'managed') {
        this.keeper = 'flathub';
        this.checked = 'managed';
      } else if (answer) {
        this.latest = answer;
        this.checked = 'newer';
      } else {
        this.latest = null;
        this.checked = 'current';
      }
    } catch {
      this.latest = null;
      this.checked = 'failed';
    } finally {
      this.busy = false;
    }
  }

  async learnKeeper(): Promise<void> {
    try {
      this.keeper = (await pageHost().updates.keeper()) ?? null;
    } catch {
      this.keeper = null;
    }
    if (this.keeper) this.checked = 'managed';
  }

  async checkAtLaunch(): Promise<void> {
    await this.learnKeeper();
    if (!this.keeper && this.enabled) await this.check();
  }

  /** What kept the download page from opening, shown beside the button; empty when it opened. */
  downloadProblem = $state('');

  async download(): Promise<void> {
    if (this.latest) this.downloadProblem = await openAddress(this.latest.url);
  }

  later(): void {
    this.dismissed = true;
  }

  skip(): void {
    if (!this.latest) return;
    this.skipped = this.latest.version;
    writeStored('Velk.update.skipped', this.latest.version);
  }

  setEnabled(on: boolean): void {
    this.enabled = on;
    if (on) removeStored('Velk.update.check');
    else writeStored('Velk.update.check', 'off');
  }
}

export const update = new UpdateStore();

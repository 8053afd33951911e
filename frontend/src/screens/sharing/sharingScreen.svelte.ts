// The sharing screen's store: this window's sharing status, its pairing code and the desks connected now.
import type { ConnectedDesk, SharingStatus } from '../../engine/protocol';
import { pageHost } from '../../app/host';
import { messageOf } from '../../engine/said';

class SharingScreenStore {
  status = $state<SharingStatus | null>(null);
  desks = $state<ConnectedDesk[]>([]);
  busy = $state(false);
  failure = $state<unknown>(null);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  get available(): boolean {
    return pageHost().sharing !== null;
  }

  async load(): Promise<void> {
    const sharing = pageHost().sharing;
    if (!sharing) return;
    try {
      this.status = await sharing.status();
      this.desks = this.status.on ? await sharing.desks() : [];
    } catch (e) {
      this.failure = e;
    }
  }

  private async run(step: (s: NonNullable<ReturnType<typeof pageHost>['sharing']>) => Promise<SharingStatus>) {
    const sharing = pageHost().sharing;
    if (!sharing || this.busy) return;
    this.busy = true;
    this.failure = null;
    try {
      this.status = await step(sharing);
      this.desks = this.status.on ? await sharing.desks() : [];
    } catch (e) {
      this.failure = e;
    } finally {
      this.busy = false;
    }
  }

  start = () => this.run((s) => s.start());
  stop = () => this.run((s) => s.stop());
  beginPairing = () => this.run((s) => s.beginPairing());
  cancelPairing = () => this.run((s) => s.cancelPairing());
}

export const sharingScreen = new SharingScreenStore();

/** A fingerprint in groups of four, so a person can read it aloud and compare it with another screen. */
export function groupedFingerprint(fingerprint: string): string {
  return fingerprint.match(/.{1,4}/g)?.join(' ') ?? '';
}

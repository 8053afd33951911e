// The connection store: whether this window works in a database another computer shares.
import type { HostConnection } from '../engine/protocol';
import { pageHost } from './host';
import { messageOf } from '../engine/said';

class ConnectionStore {
  remote = $state<HostConnection | null>(null);
  /** The last failure, worded only when shown so that it follows the language. */
  failure = $state<unknown>(null);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  async load(): Promise<void> {
    const sharing = pageHost().sharing;
    if (!sharing) {
      this.remote = null;
      return;
    }
    try {
      this.remote = await sharing.connection();
    } catch {
      this.remote = null;
    }
  }

  /** A connection made by a join or a link's sign-in. */
  tookSeat(host: HostConnection): void {
    this.remote = host;
    this.failure = null;
  }

  renamed(name: string): void {
    if (this.remote) this.remote = { ...this.remote, database: name };
  }

  async disconnect(): Promise<boolean> {
    const sharing = pageHost().sharing;
    if (!sharing) return false;
    this.failure = null;
    try {
      await sharing.disconnect();
      this.remote = null;
      const { app } = await import('./appStore.svelte');
      await app.load();
      return true;
    } catch (failure) {
      this.failure = failure;
      return false;
    }
  }
}

export const connection = new ConnectionStore();

// The connection store: whether this window works in a database another computer shares.
import type { HostConnection } from '../wire/protocol';
import { pageHost } from '../engine/host';
import { messageOf } from '../engine/said';
import { HostError, errorSaid } from '../engine/errors';
import { news } from './news.svelte';
import { landedAfterLeaving, rereadOnLanding } from './landing.svelte';

class ConnectionStore {
  remote = $state<HostConnection | null>(null);
  /** The last failure, worded only when shown so that it follows the language. */
  failure = $state<unknown>(null);

  /** The refusal that said the host went away (it stopped sharing, closed the database, or the network dropped). */
  lostWith = $state<unknown>(null);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  /**
   * Whether a lock the engine tells of is this person's own: as the engine says, by the account that took it.
   * Only a host from before it says nothing, and then the holder's name is all there is, which two people may share.
   * The pages of this computer's own window are each told of the others' locks, as they always were.
   */
  ownsLock(holder: string, yours: boolean | undefined): boolean {
    if (this.remote === null) return false;
    if (yours !== undefined) return yours;
    return holder === this.remote.signed_in_as;
  }

  /** The words of the lost connection, in the page's language; null while the host answers. */
  get lost(): string | null {
    return this.remote && this.lostWith !== null ? messageOf(this.lostWith) : null;
  }

  /**
   * Looks at a failure of a request that went to the host: one saying the connection is gone marks it lost,
   * so the window says so at once and offers to connect again; whatever is being typed stays where it is.
   */
  noticeFailure(failure: unknown): void {
    if (!this.remote || !(failure instanceof HostError)) return;
    const key = errorSaid(failure.cause)?.key;
    if (key === 'net.connectionLost' || key === 'net.changeNotKnown') this.lostWith = failure;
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

  /** A connection made by a join, a link's sign-in or the sharing screen: what was remembered of the other database goes. */
  tookSeat(host: HostConnection): void {
    this.remote = host;
    this.failure = null;
    this.lostWith = null;
    for (const forget of this.#onSeat) forget();
  }

  /** Stores that forget what they remembered of a database when the window takes a seat at another (links, ...). */
  #onSeat: (() => void)[] = [];
  whenSeated(forget: () => void): void {
    this.#onSeat.push(forget);
  }

  /** Stores that forget what the window did in the host's database once it has left it (the last import, ...). */
  #onLeaving: (() => void)[] = [];
  whenLeaving(forget: () => void): void {
    this.#onLeaving.push(forget);
  }

  renamed(name: string): void {
    if (this.remote) this.remote = { ...this.remote, database: name };
  }

  /**
   * Ends the connection once running record loops and folder imports have ended; the window then shows its
   * own database (or none), read again from the start, so nothing of the host's stays on screen.
   */
  async disconnect(): Promise<boolean> {
    const host = pageHost();
    const sharing = host.sharing;
    if (!sharing) return false;
    this.failure = null;
    await host.areas.grid.runEnded();
    await host.areas.imports.stop();
    try {
      await sharing.disconnect();
    } catch (failure) {
      this.failure = failure;
      return false;
    }
    // The connection is over, so what was said about losing it is no longer true.
    this.lostWith = null;
    for (const forget of this.#onLeaving) forget();
    const report = await (host.restore?.openReport() ?? Promise.resolve(null)).catch(() => null);
    await landedAfterLeaving(report);
    this.remote = null;
    return true;
  }
}

export const connection = new ConnectionStore();
news.whenFailed((failure) => connection.noticeFailure(failure));
news.whenRenamed((name) => connection.renamed(name));
rereadOnLanding.push(() => connection.load());

// Whether the program behind the page answers: lost when a call or the news stream finds nobody there,
// found again by the first answer, with a quiet probe every few seconds in between.
import type { HostUnreachable } from './errors';

export const probeInterval = 2000;

class HostReach {
  /** Why the program cannot be reached, or null while it answers. */
  lost = $state.raw<HostUnreachable | null>(null);
  #probe: (() => Promise<unknown>) | null = null;
  #timer: ReturnType<typeof setInterval> | null = null;
  #back: (() => unknown)[] = [];

  /** The call that asks whether the program is there; any answer at all counts. */
  probeWith(probe: (() => Promise<unknown>) | null): void {
    this.#probe = probe;
  }

  /** Runs `then` each time the program answers again after being lost. */
  whenBack(then: () => unknown): () => void {
    this.#back.push(then);
    return () => {
      this.#back = this.#back.filter((f) => f !== then);
    };
  }

  failed(why: HostUnreachable): void {
    // A program that refuses the token has answered: that is news worth keeping over "gone".
    if (this.lost?.why === 'restarted' && why.why === 'gone') return;
    this.lost = why;
    if (this.#timer === null) this.#timer = setInterval(() => void this.retry(), probeInterval);
  }

  answered(): void {
    if (this.lost === null) return;
    this.lost = null;
    this.#stopProbing();
    for (const then of this.#back) void Promise.resolve().then(then);
  }

  /** Asks at once; the transport reports the outcome through `failed` or `answered`. */
  async retry(): Promise<void> {
    await this.#probe?.().catch(() => undefined);
  }

  /** Forgets a loss (tests, and a page that hands over another transport). */
  reset(): void {
    this.lost = null;
    this.#stopProbing();
  }

  #stopProbing(): void {
    if (this.#timer !== null) clearInterval(this.#timer);
    this.#timer = null;
  }
}

export const reach = new HostReach();

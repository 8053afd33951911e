// A request behind another person's import on the computer that shares the database: that computer
// answers it at once, without running it, with whose import it is, and the page asks again until the
// request goes through. Meanwhile the page says what it waits for.
import type { Said } from '../wire/protocol';
import type { HostError } from './errors';

/** How long the page lets the import work before it asks again. */
export const askAgainAfter = 500;

/** The answer that says whose import a request waits behind, or null for any other failure. */
export function importRunning(error: HostError): Said | null {
  const cause = error.cause;
  if (cause.error !== 'conflict') return null;
  return cause.data.said?.key === 'net.importRunning' ? cause.data.said : null;
}

class ImportWait {
  /** Whose import the page's requests wait for, or null while none waits. */
  waitingFor = $state.raw<Said | null>(null);
  #waiting = 0;

  /** Counts one request in the wait; the returned call counts it out once it has ended either way. */
  begin(said: Said): () => void {
    this.#waiting++;
    this.waitingFor = said;
    let ended = false;
    return () => {
      if (ended) return;
      ended = true;
      this.#waiting--;
      if (this.#waiting === 0) this.waitingFor = null;
    };
  }

  /** Forgets the wait (tests, and a page that hands over another transport). */
  reset(): void {
    this.#waiting = 0;
    this.waitingFor = null;
  }
}

export const importWait = new ImportWait();

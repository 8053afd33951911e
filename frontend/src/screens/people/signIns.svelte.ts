// The log of sign-in attempts from other computers, as the people screen's foot reads it when opened.
import { engineClient } from '../../engine/client';
import type { SignIns } from '../../wire/generated/commands';

export class SignInsLog {
  read = $state.raw<SignIns | null>(null);
  reading = $state(false);
  failure = $state.raw<unknown>(null);

  /** Reads the first page of the log afresh; a failure is kept and the entries read before are dropped. */
  async load(): Promise<void> {
    this.reading = true;
    try {
      this.read = await engineClient().call('sign_ins', { since: null, page: 0 });
      this.failure = null;
    } catch (e) {
      this.failure = e;
      this.read = null;
    } finally {
      this.reading = false;
    }
  }
}

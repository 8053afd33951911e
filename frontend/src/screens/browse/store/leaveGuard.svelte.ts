// The leave guard: a move away from the grid waits while record edits are unsaved, and goes ahead once
// the person saves or discards them, or once they go away some other way; staying calls the move off.
import { untrack } from 'svelte';
import { panels } from '../../../app/panels.svelte';

export interface Leaving {
  going: () => void;
  stayed: () => void;
}

/** What the guard asks of the grid it guards. */
export interface LeaveSite {
  readonly dirty: boolean;
  /** A record loop runs; a move waits until it has stopped. */
  readonly running: boolean;
  runEnded(): Promise<void>;
  save(): Promise<boolean>;
  discard(): void;
}

export class LeaveGuard {
  /** The move held for the leaving dialog, or null. */
  leaving = $state.raw<Leaving | null>(null);
  /** The leaving dialog's own save or discard is under way. */
  private answering = $state(false);
  private stopWatch: (() => void) | null = null;

  constructor(private readonly site: LeaveSite) {}

  leaveThen(going: () => void, stayed: () => void): void {
    if (this.site.running) {
      void this.site.runEnded().then(() => this.leaveThen(going, stayed));
      return;
    }
    // A panel row on its way may still be refused, and then it counts as unsaved.
    if (panels.sending) {
      void panels.settling().then(() => this.leaveThen(going, stayed));
      return;
    }
    if (!this.site.dirty) {
      going();
      return;
    }
    this.leaving?.stayed();
    this.wait({ going, stayed });
  }

  /** Holds a move for the leaving dialog; it goes ahead by itself when the changes go away some other way. */
  private wait(move: Leaving | null): void {
    this.leaving = move;
    this.stopWatch?.();
    this.stopWatch = null;
    if (!move) return;
    this.stopWatch = $effect.root(() => {
      $effect(() => {
        if (this.leaving === move && !this.site.dirty && !this.answering) untrack(() => void this.goAheadAlone(move));
      });
    });
  }

  private async goAheadAlone(move: Leaving): Promise<void> {
    if (panels.sending) await panels.settling();
    if (this.leaving !== move || this.site.dirty || this.answering) return;
    this.wait(null);
    move.going();
  }

  async leaveSaving(): Promise<void> {
    const move = this.leaving;
    if (!move) return;
    this.answering = true;
    try {
      if (!(await this.site.save()) || this.leaving !== move) return;
      this.wait(null);
    } finally {
      this.answering = false;
    }
    move.going();
  }

  leaveDiscarding(): void {
    const move = this.leaving;
    this.wait(null);
    this.site.discard();
    move?.going();
  }

  leaveStaying(): void {
    const move = this.leaving;
    this.wait(null);
    move?.stayed();
  }

  /** Drops the held move without calling it either way: the window is leaving its database. */
  forget(): void {
    this.wait(null);
  }
}

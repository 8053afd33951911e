// Keys typed ahead of the cell they are meant for. Asking for a new record and typing at once is what people
// do, and the new record's cell takes the focus only once its row is drawn (over a large table, once the sheet
// has scrolled to its end) and its editor open: keys pressed in between would go to nothing, or to the cell
// the person left. So from the moment the new record is asked for, every key is caught and kept in order, and
// once the new cell has the focus the keys are pressed again there, one after another, as typed.
import { tick } from 'svelte';
import { keyPressOf, onlyModifier, pressKey, type KeyPress } from './pressKey';
import { stopAfter, stopBefore } from '../../../ui/tabOrder';
import { modalOpen } from '../../../ui/focus';

export interface KeysAheadHost {
  listen(handler: (event: KeyboardEvent) => void): () => void;
  /** Presses a kept key again where the focus is now. */
  press(key: KeyPress): void;
  /** Waits until what the last key set going (an editor opening, the focus moving) has settled. */
  settle(): Promise<void>;
  /** Calls `then` once after `ms`; answers what cancels it. */
  later(ms: number, then: () => void): () => void;
}

/** The longest keys are kept for a cell that does not come: then they are given to wherever the focus is. */
export const keptAtMost = 10_000;

export class KeysAhead {
  private kept: KeyPress[] = [];
  /** The catch in force (each `catch` starts a new one), or 0 while keys go where they are typed. */
  private turn = 0;
  private turns = 0;
  private stopListening: (() => void) | null = null;
  private cancelLater: (() => void) | null = null;
  /** A kept key is being pressed again: it goes through. */
  private pressing = false;
  private givingNow: Promise<void> | null = null;

  constructor(private readonly host: KeysAheadHost) {}

  get catching(): boolean {
    return this.turn !== 0;
  }

  /** The keys caught and not given yet, in the order typed. */
  get waiting(): readonly KeyPress[] {
    return this.kept;
  }

  /**
   * Catches every key from now on; answers the catch, for `give`. A catch begun while keys are kept (a key
   * given again asked for another new record) keeps them, for the cell of the new catch.
   */
  catch(): number {
    this.turn = ++this.turns;
    this.stopListening ??= this.host.listen((event) => this.caught(event));
    this.cancelLater?.();
    const turn = this.turn;
    this.cancelLater = this.host.later(keptAtMost, () => void this.give(turn));
    return turn;
  }

  /** Drops the keys kept and lets keys through: the page is leaving what they were typed for. */
  forget(): void {
    this.kept = [];
    this.turn = 0;
    this.cancelLater?.();
    this.cancelLater = null;
    this.stopListening?.();
    this.stopListening = null;
  }

  private caught(event: KeyboardEvent): void {
    // The keys given again here pass, as do those that only shift the next one and what an input method composes.
    if (this.pressing || onlyModifier(event.key) || event.isComposing || event.key === 'Process' || event.key === 'Dead') return;
    event.preventDefault();
    event.stopImmediatePropagation();
    this.kept.push(keyPressOf(event));
  }

  /**
   * The cell the catch was for has the focus (or will not come): the keys kept are pressed again there, in
   * order, each once what the one before set going has settled, with keys typed meanwhile after them. Then
   * keys go where they are typed again. A catch that is no longer the one in force gives nothing.
   */
  async give(turn: number): Promise<void> {
    while (this.givingNow) await this.givingNow;
    if (turn !== this.turn) return;
    const run = this.giveKept(turn);
    this.givingNow = run;
    try {
      await run;
    } finally {
      if (this.givingNow === run) this.givingNow = null;
    }
  }

  private async giveKept(turn: number): Promise<void> {
    await this.host.settle();
    while (turn === this.turn && this.kept.length > 0) {
      const key = this.kept.shift()!;
      this.pressing = true;
      try {
        this.host.press(key);
      } finally {
        this.pressing = false;
      }
      await this.host.settle();
    }
    // A key given again that began another catch leaves the keys after it to that catch.
    if (turn !== this.turn) return;
    this.turn = 0;
    this.cancelLater?.();
    this.cancelLater = null;
    this.stopListening?.();
    this.stopListening = null;
  }
}

/** The page's own: keys are caught on the window before anything else sees them. */
export const keysAhead = new KeysAhead({
  listen(handler) {
    // A dialog that opens meanwhile (a message of the new record's macro) takes the keys typed into it.
    const caught = (event: KeyboardEvent) => {
      if (!modalOpen()) handler(event);
    };
    window.addEventListener('keydown', caught, true);
    return () => window.removeEventListener('keydown', caught, true);
  },
  press: (key) => pressKey(key, { after: stopAfter, before: stopBefore }),
  async settle() {
    await tick();
    await new Promise((done) => setTimeout(done, 0));
    await tick();
  },
  later(ms, then) {
    const timer = setTimeout(then, ms);
    return () => clearTimeout(timer);
  },
});

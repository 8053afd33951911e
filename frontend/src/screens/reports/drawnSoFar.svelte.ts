// How much of a long report is drawn: the first stretch at once, more as the end of what is drawn comes
// near the view, and all of it before printing. A run of thousands of records is then shown, and the
// page answers, without laying out what nobody is looking at.
import { flushSync } from 'svelte';
import { onDrawForPrint } from '../../app/window/drawForPrint';

/** Rows or sheets drawn at first and added each time the end of the drawing comes into view. */
export const drawStretch = 200;
/** Rows or sheets added per task while the rest is drawn before printing: each task stays short. */
export const printStretch = 150;
/** How far below the view the end of the drawing may be before more is drawn. */
const ahead = '1500px';

/**
 * For a component, at its start: how much of `total()` items is drawn, restarted on each new total and
 * grown while `mark()`, the element after the drawn items, is near the view. With `aside`, the items
 * drawn for a print past those in view are drawn hidden on screen (`printed`), so that adding them
 * never lays out the sheet again.
 */
export function drawnSoFar(total: () => number, mark: () => HTMLElement | undefined, aside = false): DrawnSoFar {
  const drawn = new DrawnSoFar(aside);
  $effect.pre(() => drawn.restart(total()));
  $effect(() => {
    void drawn.count;
    return drawn.watch(mark());
  });
  return drawn;
}

export class DrawnSoFar {
  /** How many of the items are drawn. */
  count = $state(drawStretch);
  #total = $state(0);
  #printed = $state(0);
  readonly #aside: boolean;
  /** Raised by each new run, so that drawing for a print stops when the run it drew is gone. */
  #run = 0;

  constructor(aside = false) {
    this.#aside = aside;
  }

  /** A new run of that many items: its first stretch is drawn. */
  restart(total: number): void {
    this.#total = total;
    this.#run += 1;
    this.#printed = 0;
    // Where nothing tells how far the view reaches, everything is drawn.
    this.count = typeof IntersectionObserver === 'undefined' ? total : Math.min(total, drawStretch);
  }

  get all(): boolean {
    return this.count >= this.#total;
  }

  /** Whether every item is drawn, on screen or for a print. */
  get printedAll(): boolean {
    return this.printed >= this.#total;
  }

  /** How many items are drawn in all: those past `count` only for a print, hidden on screen. */
  get printed(): number {
    return Math.max(this.count, this.#printed);
  }

  /** Draws everything at once, unless everything is drawn already (some of it for a print only). */
  drawAll(): void {
    if (this.printedAll) return;
    this.count = this.#total;
    flushSync();
  }

  /**
   * Draws the rest a stretch per task, letting the page answer between stretches; resolves once
   * everything is drawn, or once a new run has replaced the one being drawn.
   */
  async drawInStretches(stretch = printStretch): Promise<void> {
    const run = this.#run;
    while (!this.printedAll && run === this.#run) {
      const more = Math.min(this.#total, this.printed + stretch);
      if (this.#aside) this.#printed = more;
      else this.count = more;
      flushSync();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }

  /**
   * Watches the mark after the drawn items: while it is near the view, one stretch more is drawn per
   * frame. The program's own print asks for the rest first and waits while it is drawn in
   * stretches; a print the page did not start (the browser's menu, or the page taken as printed)
   * draws everything at once. Returns the clean-up for an effect.
   */
  watch(mark: HTMLElement | undefined): () => void {
    const print = () => this.drawAll();
    const forPrint = onDrawForPrint(() => this.drawInStretches());
    globalThis.addEventListener?.('beforeprint', print);
    const media = globalThis.matchMedia?.('print');
    const printing = (e: MediaQueryListEvent) => e.matches && print();
    media?.addEventListener?.('change', printing);
    let seen: IntersectionObserver | null = null;
    let frame = 0;
    if (mark && typeof IntersectionObserver !== 'undefined') {
      seen = new IntersectionObserver(
        (entries) => {
          if (!entries.some((e) => e.isIntersecting) || frame) return;
          frame = requestAnimationFrame(() => {
            frame = 0;
            this.count = Math.min(this.#total, this.count + drawStretch);
          });
        },
        { rootMargin: `0px 0px ${ahead} 0px` },
      );
      seen.observe(mark);
    }
    return () => {
      forPrint();
      globalThis.removeEventListener?.('beforeprint', print);
      media?.removeEventListener?.('change', printing);
      seen?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }
}

// How much of a long report is drawn: the first stretch at once, more as the end of what is drawn comes
// near the view, and all of it before printing. A run of thousands of records is then shown, and the
// page answers, without laying out what nobody is looking at.
import { flushSync } from 'svelte';

/** Rows or sheets drawn at first and added each time the end of the drawing comes into view. */
export const drawStretch = 200;
/** How far below the view the end of the drawing may be before more is drawn. */
const ahead = '1500px';

/**
 * For a component, at its start: how much of `total()` items is drawn, restarted on each new total and
 * grown while `mark()`, the element after the drawn items, is near the view.
 */
export function drawnSoFar(total: () => number, mark: () => HTMLElement | undefined): DrawnSoFar {
  const drawn = new DrawnSoFar();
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

  /** A new run of that many items: its first stretch is drawn. */
  restart(total: number): void {
    this.#total = total;
    // Where nothing tells how far the view reaches, everything is drawn.
    this.count = typeof IntersectionObserver === 'undefined' ? total : Math.min(total, drawStretch);
  }

  get all(): boolean {
    return this.count >= this.#total;
  }

  drawAll(): void {
    if (this.all) return;
    this.count = this.#total;
    flushSync();
  }

  /**
   * Watches the mark after the drawn items: while it is near the view, one stretch more is drawn per
   * frame. Printing (the print dialog, or the page taken as printed) draws everything first.
   * Returns the clean-up for an effect.
   */
  watch(mark: HTMLElement | undefined): () => void {
    const print = () => this.drawAll();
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
      globalThis.removeEventListener?.('beforeprint', print);
      media?.removeEventListener?.('change', printing);
      seen?.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }
}

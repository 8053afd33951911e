// Appearance on this computer: text size (window zoom), stronger text, the self-hiding side panel,
// and the keys for text size and printing.
import { drawAllForPrint } from './drawForPrint';
import { pageHost, type PrintPageSetup } from '../../engine/host';
import { readStored, writeStored } from '../../local/storage';

export const sizes = [85, 90, 100, 110, 120, 135, 150, 175] as const;
export type Size = (typeof sizes)[number];
export const noticeMs = 1600;
export const desktopWaitMs = 600;

class AppearanceState {
  size = $state<Size>(100);
  from = $state<'default' | 'chosen' | 'desktop'>('default');
  desktop = $state<Size | null>(null);
  stronger = $state(false);
  hidePanel = $state(false);
  notice = $state<Size | null>(null);
  noticeCount = $state(0);
  /** 1 while the window zooms itself; otherwise the factor the page applies. */
  zoom = $state(1);
}

export const appearance = new AppearanceState();

/** A stored size as a size of the list, or null. */
export function storedSize(text: string | null): Size | null {
  if (text === null) return null;
  const n = Number(text);
  if (n === 115) return 120;
  if (n === 130) return 135;
  return sizes.includes(n as Size) ? (n as Size) : null;
}

/** The size nearest a desktop scale factor; a tie goes to the larger size. */
export function nearestSize(factor: number): Size {
  const target = Math.round(factor * 100 * 1000) / 1000;
  let best: Size = sizes[0];
  for (const s of sizes) if (Math.abs(s - target) <= Math.abs(best - target)) best = s;
  return best;
}

function root(): HTMLElement | null {
  return typeof document === 'undefined' ? null : document.documentElement;
}

async function apply(size: Size): Promise<void> {
  const factor = size / 100;
  const display = pageHost().display;
  if (display) {
    try {
      await display.zoom(factor);
      appearance.zoom = 1;
      root()?.style.removeProperty('--velk-zoom');
      return;
    } catch {
      // The page zooms itself.
    }
  }
  appearance.zoom = factor;
  if (factor === 1) root()?.style.removeProperty('--velk-zoom');
  else root()?.style.setProperty('--velk-zoom', String(factor));
}

export function pageZoom(): number {
  return appearance.zoom;
}

export function setStronger(on: boolean): void {
  appearance.stronger = on;
  writeStored('velk.strongerText', on ? 'on' : 'off');
  if (on) root()?.setAttribute('data-stronger-text', '');
  else root()?.removeAttribute('data-stronger-text');
}

export function setHidePanel(on: boolean): void {
  appearance.hidePanel = on;
  writeStored('velk.hideSidePanel', on ? 'on' : 'off');
}

export async function startAppearance(): Promise<void> {
  appearance.stronger = readStored('velk.strongerText') === 'on';
  if (appearance.stronger) root()?.setAttribute('data-stronger-text', '');
  appearance.hidePanel = readStored('velk.hideSidePanel') === 'on';
  const stored = storedSize(readStored('velk.textSize'));
  if (stored !== null) {
    appearance.size = stored;
    appearance.from = 'chosen';
    await apply(stored);
    return;
  }
  appearance.size = 100;
  appearance.from = 'default';
  const display = pageHost().display;
  if (!display) {
    await apply(100);
    return;
  }
  const take = (factor: number | null) => {
    if (factor === null || !Number.isFinite(factor) || appearance.from === 'chosen') return false;
    const size = nearestSize(factor);
    appearance.desktop = size;
    appearance.size = size;
    appearance.from = 'desktop';
    return true;
  };
  const asked = display.desktopTextScale().then(
    (f) => (typeof f === 'number' ? f : null),
    () => null,
  );
  const early = await Promise.race([asked, new Promise<'late'>((r) => setTimeout(() => r('late'), desktopWaitMs))]);
  if (early !== 'late') {
    take(early);
    await apply(appearance.size);
    return;
  }
  await apply(100);
  void asked.then(async (f) => {
    if (take(f) && appearance.from === 'desktop') await apply(appearance.size);
  });
}

export async function chooseSize(size: Size): Promise<void> {
  appearance.size = size;
  appearance.from = 'chosen';
  writeStored('velk.textSize', String(size));
  await apply(size);
}

let noticeTimer: ReturnType<typeof setTimeout> | null = null;

function announce(size: Size): void {
  appearance.notice = size;
  appearance.noticeCount++;
  if (noticeTimer) clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => (appearance.notice = null), noticeMs);
}

export async function stepSize(direction: 1 | -1): Promise<void> {
  const at = sizes.indexOf(appearance.size);
  const next = sizes[Math.max(0, Math.min(sizes.length - 1, at + direction))]!;
  await chooseSize(next);
  announce(next);
}

export async function resetSize(): Promise<void> {
  await chooseSize(100);
  announce(100);
}

type Keyish = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** Ctrl/Command with + or = grows the text, - shrinks it, 0 resets it. */
export function sizeKeys(event: Keyish): boolean {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return false;
  if (event.key === '+' || event.key === '=') {
    void stepSize(1);
    return true;
  }
  if (event.key === '-') {
    void stepSize(-1);
    return true;
  }
  if (!event.shiftKey && (event.key === '0' || event.code === 'Digit0')) {
    void resetSize();
    return true;
  }
  return false;
}

/** Where the window's print is told its paper first; a host that cannot take it prints as the page's rule says. */
async function handSetup(setup: PrintPageSetup | undefined): Promise<void> {
  const display = pageHost().display;
  if (!setup || !display?.printSetup) return;
  try {
    await display.printSetup(setup);
  } catch {
    // The print dialog starts from the printer's own paper.
  }
}

/**
 * Prints at 100 % and returns to the chosen size after the print dialog (or after 60 s). The setup,
 * when given, is the paper the window's print operation starts from. What is drawn only as it comes
 * into view is drawn whole first, a stretch at a time, so the page keeps answering meanwhile.
 */
export async function printPage(setup?: PrintPageSetup): Promise<void> {
  await handSetup(setup);
  await drawAllForPrint();
  const size = appearance.size;
  if (size === 100) {
    globalThis.print?.();
    return;
  }
  await apply(100);
  let done = false;
  const back = () => {
    if (done) return;
    done = true;
    globalThis.removeEventListener?.('afterprint', back);
    void apply(appearance.size);
  };
  globalThis.addEventListener?.('afterprint', back);
  setTimeout(back, 60000);
  globalThis.print?.();
}

export function percentText(size: number, locale: string): string {
  return new Intl.NumberFormat(locale, { style: 'percent' }).format(size / 100);
}

export function isTyping(event: Pick<KeyboardEvent, 'target'>): boolean {
  const el = event.target;
  if (!(el instanceof HTMLElement)) return false;
  if (el.isContentEditable || el.tagName === 'TEXTAREA' || el.tagName === 'SELECT') return true;
  if (el instanceof HTMLInputElement) return !['checkbox', 'radio', 'button', 'submit'].includes(el.type);
  return false;
}

export function commandKey(event: Keyish, letter: string): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === letter;
}

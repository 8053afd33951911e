// Focus helpers: settling an edit before the window moves, and moving the focus quietly.
import { tick } from 'svelte';

type Root = Document | HTMLElement;

/** The focused editable box of the page (its data-test begins with "edit-") inside root, if any. */
export function activeEditField(root: Root = document): HTMLElement | null {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement)) return null;
  if (!(active.dataset.test ?? '').startsWith('edit-')) return null;
  return root === document || (root as HTMLElement).contains(active) ? active : null;
}

export function dropEditFocus(root: Root = document): void {
  activeEditField(root)?.blur();
}

/** Takes the focus from the edit field so that it commits or refuses what was typed, then waits a tick. */
export async function settleEdit(root: Root = document): Promise<void> {
  dropEditFocus(root);
  await tick();
}

let quiet = false;

/** Moves the focus as the page itself (back to a cell after its editor closed, onto a row after a save). */
export function focusQuietly(element: HTMLElement | null | undefined): void {
  if (!element) return;
  quiet = true;
  try {
    element.focus();
  } finally {
    quiet = false;
  }
}

export function isQuietFocus(): boolean {
  return quiet;
}

// The element that had the focus when the window lost it: the browser focuses it again when the window comes
// back, and that is not the person choosing it. A key or a press in the page since then forgets it.
let leftWith: EventTarget | null = null;
if (typeof window !== 'undefined') {
  window.addEventListener('blur', (event) => {
    if (event.target === window) leftWith = document.activeElement;
  });
  const acted = () => (leftWith = null);
  window.addEventListener('keydown', acted, true);
  window.addEventListener('pointerdown', acted, true);
}

/** The person moved the focus onto the event's element (by Tab or a press), not the page or the window's return. */
export function focusedByPerson(event: FocusEvent): boolean {
  if (quiet) return false;
  if (leftWith !== null && event.target === leftWith) {
    leftWith = null;
    return false;
  }
  return true;
}

/** Focuses the main area's first heading (h1, else h2, else the area), focusable only while it has the focus. */
export function focusMainHeading(): void {
  const main = document.querySelector<HTMLElement>('[data-main-pane]');
  const target = main?.querySelector<HTMLElement>('h1') ?? main?.querySelector<HTMLElement>('h2') ?? main;
  if (!target) return;
  if (!target.hasAttribute('tabindex')) {
    target.setAttribute('tabindex', '-1');
    target.addEventListener('blur', () => target.removeAttribute('tabindex'), { once: true });
  }
  target.focus();
}

/**
 * After a shortcut moved the window to another screen, the focus goes to that screen's heading unless the
 * screen put it somewhere of its own: Tab then goes on inside the screen rather than through the side panel.
 */
export async function focusScreenAfterShortcut(): Promise<void> {
  await tick();
  if (modalOpen()) return;
  if (document.querySelector('[data-main-pane]')?.contains(document.activeElement)) return;
  focusMainHeading();
}

/** True while a modal dialog is open in the page. */
export function modalOpen(): boolean {
  return document.querySelector('[aria-modal="true"]') !== null;
}

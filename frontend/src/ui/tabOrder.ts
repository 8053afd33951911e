// The controls Tab stops at inside a dialog: of a group of radio buttons only the chosen one (the
// first of the group while none is chosen), as a browser moves through them.
export function tabStops(elements: readonly HTMLElement[]): HTMLElement[] {
  const radios = elements.filter((el): el is HTMLInputElement => el instanceof HTMLInputElement && el.type === 'radio' && el.name !== '');
  const stop = new Map<string, HTMLInputElement>();
  for (const radio of radios) {
    const held = stop.get(radio.name);
    if (!held || (!held.checked && radio.checked)) stop.set(radio.name, radio);
  }
  return elements.filter((el) => !(el instanceof HTMLInputElement && el.type === 'radio' && el.name !== '') || stop.get(el.name) === el);
}

const stops = 'a[href], button, input, select, textarea, [tabindex]';

function takesTab(el: HTMLElement): boolean {
  return el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && el.checkVisibility?.() !== false;
}

/** The first control after `node` (and outside it) that Tab stops at in the page, or null at the page's end. */
export function stopAfter(node: Element): HTMLElement | null {
  for (const el of document.querySelectorAll<HTMLElement>(stops)) {
    if (node.contains(el) || !(node.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
    if (takesTab(el)) return el;
  }
  return null;
}

/** The last control before `node` that Shift+Tab stops at in the page, or null at the page's start. */
export function stopBefore(node: Element): HTMLElement | null {
  const all = [...document.querySelectorAll<HTMLElement>(stops)];
  for (let at = all.length - 1; at >= 0; at--) {
    const el = all[at]!;
    if (el === node || !(node.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING)) continue;
    if (takesTab(el)) return el;
  }
  return null;
}

/** The last control inside `node` that takes a Tab stop of its own. */
export function lastStopIn(node: Element): HTMLElement | undefined {
  return [...node.querySelectorAll<HTMLElement>('button:not([disabled]), input, textarea, [tabindex]')].filter((el) => el.tabIndex >= 0).at(-1);
}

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

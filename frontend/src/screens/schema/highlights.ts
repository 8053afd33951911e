// A field's highlights as the editor keeps them, and the list it sends.
import type { Highlight } from '../../wire/protocol';

export type { Highlight };

export const mostHighlights = 4;

/** Only highlights with both a condition and a style are kept. */
export function highlightsToSave(list: readonly Highlight[]): Highlight[] {
  return list.filter((h) => h.when.trim() !== '' && h.style.trim() !== '').map((h) => ({ when: h.when, style: h.style.trim() }));
}

/** The style names already worn by the table's highlights, each once, for the style box to offer. */
export function stylesInUse(fields: readonly { [member: string]: unknown }[]): string[] {
  const names = new Set<string>();
  for (const f of fields) for (const h of Array.isArray(f.formatting) ? (f.formatting as Highlight[]) : []) if (h.style) names.add(h.style);
  return [...names].sort();
}

/** The list with one more highlight in the given style, or null when the field has as many as it may. */
export function withHighlight(list: readonly Highlight[], style: string): Highlight[] | null {
  return list.length >= mostHighlights ? null : [...list, { when: '', style }];
}

// The database's saved text styles, read once per open database, for highlights to wear.
import { engineClient } from '../../engine/client';
import type { TextStyle } from '../browse/highlightLook';
import { onLanding } from '../databases/files.svelte';

/** The styles of a `list_styles` answer by their trimmed, case-folded names; entries of another shape are left out. */
export function stylesByName(answer: unknown): Map<string, TextStyle> {
  const byName = new Map<string, TextStyle>();
  if (!Array.isArray(answer)) return byName;
  for (const saved of answer) {
    const style: unknown = typeof saved === 'object' && saved !== null ? (saved as { style?: unknown }).style : null;
    if (typeof style !== 'object' || style === null) continue;
    const { name, color, bold, italic } = style as Record<string, unknown>;
    if (typeof name !== 'string' || typeof color !== 'string') continue;
    const key = name.trim().toLowerCase();
    if (!byName.has(key)) byName.set(key, { color, bold: bold === true, italic: italic === true });
  }
  return byName;
}

export class StylesStore {
  private known = $state.raw<Map<string, TextStyle>>(new Map());
  private asked: Promise<void> | null = null;
  private turn = 0;

  /** Reads the styles unless they were read already; a failure leaves none known, so no highlight shows. */
  ensure(): Promise<void> {
    if (this.asked) return this.asked;
    const turn = this.turn;
    this.asked = engineClient()
      .styles()
      .then(
        (answer) => {
          if (turn === this.turn) this.known = stylesByName(answer);
        },
        () => undefined,
      );
    return this.asked;
  }

  byName(name: string): TextStyle | null {
    return this.known.get(name.trim().toLowerCase()) ?? null;
  }

  /** Another database was opened: its styles are read afresh when next needed. */
  forget(): void {
    this.turn++;
    this.asked = null;
    this.known = new Map();
  }
}

export const styles = new StylesStore();
onLanding.push(() => styles.forget());

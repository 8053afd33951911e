// The database's saved text styles: listed for forms and highlights to wear, made, changed and deleted.
import { engineClient } from '../../engine/client';
import type { SavedStyle, Style } from '../../wire/generated/commands';
import { language } from '../../i18n';
import type { TextStyle } from '../schema/highlightLook';
import { onLanding } from '../../app/landing.svelte';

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

/** By name in the language's collation (digits as numbers, no case or accents), ties by plain code-unit order. */
export function sortStyles(list: readonly SavedStyle[], code: string): SavedStyle[] {
  const collator = new Intl.Collator(code, { numeric: true, sensitivity: 'base' });
  const plain = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  return [...list].sort((a, b) => collator.compare(a.style.name, b.style.name) || plain(a.style.name, b.style.name));
}

export class StylesStore {
  #saved = $state.raw<SavedStyle[]>([]);
  loaded = $state(false);
  busy = $state(false);
  error = $state<unknown>(null);
  private looks = $derived(stylesByName(this.#saved));
  #byName = $derived(new Map(this.#saved.map((s) => [s.style.name, s.style] as const)));
  private asked: Promise<void> | null = null;
  private turn = 0;

  /** The styles last loaded, sorted in the page language (again whenever it changes). */
  get saved(): SavedStyle[] {
    return sortStyles(this.#saved, language.current);
  }

  get byName(): Map<string, Style> {
    return this.#byName;
  }

  /** Lists the styles; a failure keeps the list and stores the error. */
  load(): Promise<void> {
    const turn = this.turn;
    const asked = engineClient()
      .styles()
      .then(
        (answer) => {
          if (turn !== this.turn) return;
          this.#saved = answer;
          this.loaded = true;
        },
        (failure: unknown) => {
          if (turn === this.turn) this.error = failure;
        },
      );
    this.asked = asked;
    return asked;
  }

  /** Reads the styles unless they were read (or are being read) already. */
  ensure(): Promise<void> {
    if (this.loaded) return Promise.resolve();
    return this.asked ?? this.load();
  }

  async #change(send: () => Promise<unknown>): Promise<boolean> {
    this.busy = true;
    this.error = null;
    try {
      await send();
      await this.load();
      return true;
    } catch (failure) {
      this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  /** Saves a style; with its own or its former name as `former`, the stored one is changed or renamed. */
  save(style: Style, former: string | null = null): Promise<boolean> {
    return this.#change(() => engineClient().saveStyle(style, former));
  }

  remove(name: string): Promise<boolean> {
    return this.#change(() => engineClient().deleteStyle(name));
  }

  /** The look of a highlight's style, found by its trimmed name without regard to case. */
  lookOf(name: string): TextStyle | null {
    return this.looks.get(name.trim().toLowerCase()) ?? null;
  }

  /** Another database was opened: its styles are read afresh when next needed. */
  forget(): void {
    this.turn++;
    this.asked = null;
    this.loaded = false;
    this.error = null;
    this.#saved = [];
  }
}

export const styles = new StylesStore();
onLanding.push(() => styles.forget());

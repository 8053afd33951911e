// The named text styles of the open database, as highlights wear them: read once, looked up by name.
import { engineClient } from '../../engine/client';
import { onLanding } from '../databases/files.svelte';
import type { StyleLook } from './highlightLook';

function lookOf(saved: unknown): [string, StyleLook] | null {
  const style = saved && typeof saved === 'object' ? (saved as { style?: unknown }).style : null;
  if (!style || typeof style !== 'object') return null;
  const s = style as Record<string, unknown>;
  if (typeof s.name !== 'string') return null;
  return [nameKey(s.name), { color: typeof s.color === 'string' ? s.color : '#000000', bold: s.bold === true, italic: s.italic === true }];
}

// Style names are told apart without regard to case or surrounding spaces.
const nameKey = (name: string) => name.trim().toLowerCase();

class StylesStore {
  /** The styles by name; null until they have been read. */
  looks = $state.raw<Map<string, StyleLook> | null>(null);
  private reading: Promise<void> | null = null;

  /** Reads the styles once for the open database; a list that cannot be read holds none. */
  ensure(): Promise<void> {
    this.reading ??= (async () => {
      let list: unknown = [];
      try {
        list = await engineClient().styles();
      } catch {
        list = [];
      }
      const entries = (Array.isArray(list) ? list : []).map(lookOf).filter((e): e is [string, StyleLook] => e !== null);
      this.looks = new Map(entries);
    })();
    return this.reading;
  }

  byName(name: string): StyleLook | null {
    return this.looks?.get(nameKey(name)) ?? null;
  }

  /** Another database opened (or a style changed): the styles are read again when next needed. */
  forget(): void {
    this.reading = null;
    this.looks = null;
  }
}

export const styles = new StylesStore();
onLanding.push(() => styles.forget());

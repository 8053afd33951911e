// The gallery's prepared states, in the order of its bar: each builds the in-page substitutes the
// application page then runs on. A timed change acts on its own state's engine only.
import { browserHost } from '../app/browser/browserHost';
import type { Built, GalleryState } from './stateKit';
import { openingStates } from './openingStates';
import { togetherStates } from './togetherStates';
import { designStates } from './designStates';
import { importStates } from './importStates';
import { programStates } from './programStates';
import { olderFileStates } from './olderFileStates';

export type { Built, GalleryState } from './stateKit';

export const galleryStates: GalleryState[] = [...openingStates, ...togetherStates, ...designStates, ...importStates, ...programStates, ...olderFileStates];

/** The catalogue key of a state's name or note: the id with each "-x" made "X". */
export function stateKey(state: GalleryState, part: 'name' | 'note'): string {
  return `gallery.${state.id.replace(/-(\w)/g, (_m, c: string) => c.toUpperCase())}.${part}`;
}

/** The keys of every state's name and note, and of the bar's heading. */
export const galleryKeys = ['gallery.heading', ...galleryStates.flatMap((s) => [stateKey(s, 'name'), stateKey(s, 'note')])];

export function stateById(id: string | null): GalleryState {
  return galleryStates.find((s) => s.id === id) ?? galleryStates[0]!;
}

export function defaults(built: Built) {
  return browserHost(built.engine, built.name ?? (() => 'Bookshop'), built);
}

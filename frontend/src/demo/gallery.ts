// The demo gallery's page: a bar of prepared states above the whole application page, which runs on
// in-page substitutes. Each state starts afresh from its seed whenever it is shown.
import { mount, unmount, type Component } from 'svelte';
import { startHost } from '../app/host';
import { pageAreas } from '../app/pageAreas';
import { app } from '../app/appStore.svelte';
import { schema } from '../app/schema.svelte';
import { navigation } from '../app/navigation.svelte';
import { apps } from '../app/apps.svelte';
import { news } from '../engine/news.svelte';
import { galleryStates, stateById, defaults, type GalleryState } from './states';

export interface Gallery {
  show(state: GalleryState): void;
  current(): GalleryState | null;
}

/** The state the address names; without one, the bookshop; an unknown one, the first state. */
export function chosenState(search: string): GalleryState {
  const id = new URLSearchParams(search).get('state');
  return stateById(id ?? 'bookshop');
}

export function startGallery(frame: HTMLElement, note: HTMLElement, target: HTMLElement, App: Component<Record<string, never>>): Gallery {
  let mounted: ReturnType<typeof mount> | null = null;
  let shown: GalleryState | null = null;
  const buttons = new Map<string, HTMLButtonElement>();
  for (const state of galleryStates) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.state = state.id;
    button.textContent = state.name;
    button.setAttribute('aria-current', 'false');
    button.addEventListener('click', () => gallery.show(state));
    frame.insertBefore(button, note);
    buttons.set(state.id, button);
  }
  const gallery: Gallery = {
    show(state) {
      if (mounted) void unmount(mounted);
      news.stop();
      news.seen = 0;
      app.reset();
      schema.reset();
      navigation.reset();
      apps.reset();
      startHost({ ...defaults(state.build()), areas: pageAreas() });
      mounted = mount(App, { target });
      shown = state;
      for (const [id, button] of buttons) button.setAttribute('aria-current', id === state.id ? 'true' : 'false');
      note.textContent = state.note;
    },
    current: () => shown,
  };
  return gallery;
}

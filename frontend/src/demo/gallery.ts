// The demo gallery's page: a bar of prepared states above the whole application page, which runs on
// in-page substitutes. Each state starts afresh from its seed whenever it is shown.
import { mount, unmount, type Component } from 'svelte';
import { startHost } from '../engine/host';
import { pageAreas } from '../frame/pageAreas';
import { app } from '../app/appStore.svelte';
import { schema } from '../app/schema.svelte';
import { navigation } from '../app/window/navigation.svelte';
import { apps } from '../app/apps.svelte';
import { news } from '../app/news.svelte';
import { locale } from 'svelte-i18n';
import { t } from '../i18n';
import { galleryStates, stateById, stateKey, defaults, type GalleryState } from './states';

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
      note.textContent = t(stateKey(state, 'note'));
    },
    current: () => shown,
  };
  // The bar speaks the page's language, and follows it when the person picks another in the settings.
  const heading = frame.querySelector('h1');
  locale.subscribe(() => {
    if (heading) heading.textContent = t('gallery.heading');
    for (const state of galleryStates) buttons.get(state.id)!.textContent = t(stateKey(state, 'name'));
    if (shown) note.textContent = t(stateKey(shown, 'note'));
  });
  return gallery;
}

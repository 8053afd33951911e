// The window-title store: the composed title goes to the document and to the window.
import { app } from './appStore.svelte';
import { navigation } from './window/navigation.svelte';
import { schema } from './schema.svelte';
import { pageHost } from '../engine/host';
import { screenPart, windowTitle as compose, type TitleFacts } from './titles';
import { language } from '../i18n';

function facts(): TitleFacts {
  const place = pageHost().areas.grid.place();
  const view = navigation.view;
  return {
    database: app.databaseName,
    view,
    tableName: (ident) => schema.displayName(ident),
    // A find the grid still holds for another table is not what this screen shows.
    findName: place && place.table === view.table ? place.findName : null,
    reportName: pageHost().areas.designs.openReportName(),
    macroName: null,
    formName: null,
  };
}

class WindowTitleStore {
  private started = false;
  get title(): string {
    void language.current;
    return compose(facts());
  }
  get onScreen(): string | null {
    void language.current;
    return screenPart(facts());
  }
  start(): void {
    if (this.started) return;
    this.started = true;
    $effect.root(() => {
      $effect(() => {
        const title = this.title;
        document.title = title;
        void pageHost()
          .window?.setTitle(title)
          .catch(() => undefined);
      });
    });
  }
}

export const windowTitleStore = new WindowTitleStore();

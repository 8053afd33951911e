// Entry point of the page: picks the transport, gives the page its host, sets the hooks, then mounts the frame.
import { mount } from 'svelte';
import './app.css';
import { setUpLanguage, language } from './i18n';
import { inShell, invoke, pageGoingAway, transport } from './engine/bridge';
import { desktopHost } from './app/window/desktop';
import { startHost } from './engine/host';
import { pageAreas } from './frame/pageAreas';
import { startAppearance } from './app/window/appearance.svelte';
import { startRegion } from './app/window/region';
import { settleClose } from './app/window/closing.svelte';
import { shellWords } from './app/window/shellWords';
import { news } from './app/news.svelte';
import { reach } from './engine/reach.svelte';
import { links } from './screens/links/links.svelte';
import { linkKinds } from './screens/links/linkKinds.svelte';
import { browserChooser } from './app/browser/browserChooser.svelte';
import { provideReportSteps } from './screens/macros/reportSteps';
import { reportStepRunner } from './screens/reports/reportStepRunner';
import App from './frame/App.svelte';
import { bookshopSeed } from './engine/browser/seeds/bookshop';
import { browserHost } from './app/browser/browserHost';
import { downloadText } from './app/browser/browserDownload';
import { grid } from './screens/browse/store/grid.svelte';
import { panels } from './app/panels.svelte';

interface Hooks {
  __velkNews?: (n?: number) => void;
  __velkArrivals?: () => void;
  __velkClosing?: () => void;
  __velkFollow?: (link: string) => void;
  __velkChooser?: (address: string) => void;
}

async function start(): Promise<void> {
  setUpLanguage();
  const shell = inShell();
  // Without the program the page runs on an engine of its own, started from the sample bookshop; what
  // it exports reaches the person as a download.
  const inPage = shell ? null : bookshopSeed({ onExport: downloadText });
  const inPageHost = inPage ? browserHost(inPage, () => inPage.state.displayName) : null;
  startHost({ ...(shell ? desktopHost() : (inPageHost ?? {})), areas: pageAreas() });
  inPage?.listen((high) => void news.nudge(high));
  provideReportSteps(reportStepRunner());
  // A record link followed in a plain browser waits in the page's own arrivals, and is taken at once.
  const arrivals = inPageHost?.arrivals;
  if (arrivals)
    (globalThis as Hooks).__velkFollow = (link) => {
      arrivals.deliver(link);
      void links.collect();
    };
  await Promise.all([startRegion(), startAppearance()]);
  const target = document.getElementById('app');
  if (!target) throw new Error('the page has no #app element');
  mount(App, { target });
  // A page that goes away (a reload, a closed window) gives back the record locks its typing took, so that
  // nobody else waits for their lease to lapse; what was not saved goes with the page.
  addEventListener('pagehide', () => {
    pageGoingAway();
    grid.session.letGoOfLocks();
    panels.letGoOfLocks();
  });
  void linkKinds.load();
  const hooks = globalThis as Hooks;
  hooks.__velkArrivals = () => void links.collect();
  hooks.__velkNews = (n) => void news.nudge(n);
  if (shell) {
    hooks.__velkClosing = () => void settleClose();
    hooks.__velkChooser = (address) => browserChooser.waiting(address);
    $effect.root(() => {
      $effect(() => {
        void invoke('set_shell_words', { said: shellWords(language.current) }).catch(() => undefined);
      });
    });
    reach.probeWith(() => invoke('execute', { command: { command: 'ping', args: { token: 'reach' } } }));
    reach.whenBack(() => news.recover());
    transport().listen(hooks);
  }
}

void start();

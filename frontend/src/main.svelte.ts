// Entry point of the page: picks the transport, installs the adapters and hooks, then mounts the frame.
import { mount } from 'svelte';
import './app.css';
import { setUpLanguage, language } from './i18n';
import { inShell, invoke, transport } from './engine/bridge';
import { installDesktopAdapters } from './app/desktop';
import { startAppearance } from './app/appearance.svelte';
import { settleClose } from './app/closing.svelte';
import { shellWords } from './app/shellWords';
import { news } from './engine/news.svelte';
import { reach } from './engine/reach.svelte';
import { links, followInBrowser } from './screens/links/links.svelte';
import { linkKinds } from './screens/links/linkKinds.svelte';
import App from './app/App.svelte';

interface Hooks {
  __velkNews?: (n?: number) => void;
  __velkArrivals?: () => void;
  __velkClosing?: () => void;
  __velkFollow?: (link: string) => void;
}

async function start(): Promise<void> {
  setUpLanguage();
  const shell = inShell();
  if (shell) installDesktopAdapters();
  else (globalThis as Hooks).__velkFollow = followInBrowser;
  await startAppearance();
  const target = document.getElementById('app');
  if (!target) throw new Error('the page has no #app element');
  mount(App, { target });
  void linkKinds.load();
  const hooks = globalThis as Hooks;
  hooks.__velkArrivals = () => void links.collect();
  hooks.__velkNews = (n) => void news.nudge(n);
  if (shell) {
    hooks.__velkClosing = () => void settleClose();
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

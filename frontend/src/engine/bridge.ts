// The one seam between the page and the back end: named commands with JSON arguments, and the three
// page hooks the shell calls. Inside the desktop window the WebKit message handler carries them;
// from a browser on this computer the loopback bridge does (HTTP calls and a server-sent event stream).
import { readJson, settleValues, writeJson, type Json } from '../wire/json';
import { HostUnreachable } from './errors';
import { reach } from './reach.svelte';

export type TransportKind = 'window' | 'loopback' | 'none';

export interface Transport {
  kind: TransportKind;
  /** Calls a named command; resolves with its answer, rejects with its error value. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** Starts delivering the shell's page hooks (news, arrivals, closing); returns a stop function. */
  listen(hooks: HookTarget): () => void;
  /** The loopback bridge only: ends the browser file chooser that waits, as cancelled. */
  cancelChooser?(): Promise<void>;
}

/** Where pushed events go: the page hooks on the global object. */
export interface HookTarget {
  __velkNews?: (n?: number) => void;
  __velkArrivals?: () => void;
  __velkClosing?: () => void;
  /** The loopback bridge's file chooser waits at this address (the empty text: no longer). */
  __velkChooser?: (address: string) => void;
}

interface WebkitHost {
  // The desktop shell's bridge object, set in the window's top frame only.
  __velkShell?: {
    invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
    /** The reply text as the shell wrote it: {"ok":...} or {"error":...}. */
    invokeText?(name: string, argsText: string): Promise<string>;
  };
}

/** Reads text that may be JSON: a JSON value when it reads, else the text itself. */
function maybeJson(text: string): unknown {
  try {
    return settleValues(readJson(text));
  } catch {
    return text;
  }
}

/** The window's own transport: the shell's bridge object, which carries calls to the back end. */
export function windowTransport(host: WebkitHost): Transport | null {
  const shell = host.__velkShell;
  if (!shell || typeof shell.invoke !== 'function') return null;
  return {
    kind: 'window',
    invoke: async (name, args) => {
      if (typeof shell.invokeText === 'function') {
        // Read with the page's own reader, so large integers survive the crossing.
        const reply = maybeJson(await shell.invokeText(name, writeJson(args)));
        if (reply !== null && typeof reply === 'object' && Object.prototype.hasOwnProperty.call(reply, 'ok')) {
          const answer = (reply as { ok: unknown }).ok;
          return typeof answer === 'string' && name === 'execute' ? maybeJson(answer) : answer;
        }
        const failure = reply !== null && typeof reply === 'object' ? (reply as { error?: unknown }).error : reply;
        throw typeof failure === 'string' ? maybeJson(failure) : failure;
      }
      try {
        const answer = await shell.invoke(name, args);
        return typeof answer === 'string' && name === 'execute' ? maybeJson(answer) : answer;
      } catch (failure) {
        throw typeof failure === 'string' ? maybeJson(failure) : failure;
      }
    },
    // In the window the shell evaluates the hooks itself.
    listen: () => () => {},
  };
}

type Fetch = (
  url: string,
  init: { method: string; headers: Record<string, string>; body: string; keepalive?: boolean },
) => Promise<{
  status: number;
  text(): Promise<string>;
}>;

interface EventStream {
  addEventListener(name: string, listener: (event: { data: string }) => void): void;
  close(): void;
  /** 2 once the stream has given up and will not connect again by itself. */
  readonly readyState?: number;
}

/** Where the loopback transport reports whether the program answers. */
export interface ReachWatch {
  failed(why: HostUnreachable): void;
  answered(): void;
}

const streamClosed = 2;

// Set once the page is going away (a reload, a closed tab): the requests it still sends, its locks given back,
// are kept alive past it instead of being cancelled with it.
let pageGoing = false;

/** The page is going away: what it sends from now on outlives it. */
export function pageGoingAway(): void {
  pageGoing = true;
}

/** Opens an address in a new tab of the browser; false when the browser would not. */
export type OpenTab = (url: string) => boolean;

/** The browser's own new tab, which keeps no hold on this page. */
export const openBrowserTab: OpenTab = (url) => {
  const tab = globalThis.open?.(url, '_blank');
  if (!tab) return false;
  tab.opener = null;
  return true;
};

/**
 * The loopback bridge: POST /invoke/<name> with the run's token, events from GET /events. Web addresses
 * that the window would hand to the system's opener open in a tab of the browser the page is in.
 */
export function loopbackTransport(
  base: string,
  token: string,
  fetcher: Fetch,
  openEvents: (url: string) => EventStream,
  openTab: OpenTab = openBrowserTab,
  watch: ReachWatch | null = null,
): Transport {
  const root = base.replace(/\/+$/, '');
  // The news stream, and how to open it again once it gave up (a program that came back).
  let stream: EventStream | null = null;
  let openStream: (() => void) | null = null;
  const answered = () => {
    watch?.answered();
    if (openStream && stream?.readyState === streamClosed) openStream();
  };
  return {
    kind: 'loopback',
    invoke: async (name, args) => {
      if (name === 'open_external') {
        const url = String(args.url ?? '');
        // The window's rule: only a secure web address, written exactly so.
        if (!url.startsWith('https://')) throw `refusing to open ${url} — only secure web pages open from here`;
        if (!openTab(url)) throw `the browser did not open ${url} in a new tab; it may keep this page from opening tabs`;
        return null;
      }
      let answer;
      try {
        answer = await fetcher(`${root}/invoke/${encodeURIComponent(name)}`, {
          method: 'POST',
          headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
          body: writeJson(args),
          ...(pageGoing ? { keepalive: true } : {}),
        });
      } catch (failure) {
        // Nothing listens on the address: the program ended.
        const lost = new HostUnreachable('gone', failure instanceof Error ? failure.message : String(failure));
        watch?.failed(lost);
        throw lost;
      }
      if (answer.status === 401) {
        // Something answers on the address but not to this page's token: a later run of the program.
        const lost = new HostUnreachable('restarted', `the bridge answered HTTP 401 to ${name}`);
        watch?.failed(lost);
        throw lost;
      }
      answered();
      const text = await answer.text();
      if (answer.status === 200) {
        const value = text === '' ? null : maybeJson(text);
        return typeof value === 'string' && name === 'execute' ? maybeJson(value) : value;
      }
      if (answer.status === 400) throw text === '' ? `the bridge refused ${name}` : maybeJson(text);
      throw `the bridge answered HTTP ${answer.status} to ${name}`;
    },
    listen: (hooks) => {
      openStream = () => {
        stream?.close();
        const opened = openEvents(`${root}/events?token=${encodeURIComponent(token)}`);
        stream = opened;
        opened.addEventListener('open', () => watch?.answered());
        // The stream ends when the program does; the browser may try again, but the page says so now.
        opened.addEventListener('error', () => {
          if (stream === opened) watch?.failed(new HostUnreachable('gone', 'the news stream ended'));
        });
        opened.addEventListener('news', (event) => {
          const n = Number(event.data);
          hooks.__velkNews?.(Number.isFinite(n) && event.data.trim() !== '' ? n : undefined);
        });
        opened.addEventListener('arrivals', () => hooks.__velkArrivals?.());
        opened.addEventListener('chooser', (event) => hooks.__velkChooser?.(event.data.trim()));
        opened.addEventListener('closing', () => {
          if (hooks.__velkClosing) hooks.__velkClosing();
          else void invokeOn(transportCache, 'close_window', {});
        });
      };
      openStream();
      return () => {
        openStream = null;
        stream?.close();
        stream = null;
      };
    },
    cancelChooser: async () => {
      await fetcher(`${root}/chooser/cancel`, { method: 'POST', headers: { Authorization: `Bearer ${token}` }, body: '' });
    },
  };
}

/** The absence of a back end (a plain browser): every call fails with the same text. */
export function noTransport(): Transport {
  return {
    kind: 'none',
    invoke: async (name) => {
      throw `no back end is reachable from this page, so ${name} cannot run`;
    },
    listen: () => () => {},
  };
}

interface PageLocation {
  search: string;
  origin: string;
  protocol: string;
}

/** Picks the transport for this page: the window's handler, else the loopback bridge, else none. */
export function chooseTransport(global: WebkitHost & { location?: PageLocation } = globalThis as never): Transport {
  const inWindow = windowTransport(global);
  if (inWindow) return inWindow;
  const location = global.location;
  if (location && location.protocol === 'http:') {
    const token = new URLSearchParams(location.search).get('token');
    if (token) {
      return loopbackTransport(
        location.origin,
        token,
        (url, init) => fetch(url, init),
        (url) => new EventSource(url),
        openBrowserTab,
        reach,
      );
    }
  }
  return noTransport();
}

let transportCache: Transport | null = null;

/** The page's transport, chosen once at start. */
export function transport(): Transport {
  transportCache ??= chooseTransport();
  return transportCache;
}

/** Replaces the page's transport (tests, and a page that hands over another one). */
export function useTransport(next: Transport | null): void {
  transportCache = next;
}

function invokeOn(chosen: Transport | null, name: string, args: Record<string, unknown>): Promise<unknown> {
  return (chosen ?? transport()).invoke(name, args);
}

/** Calls one named command of the back end. */
export function invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return invokeOn(transportCache, name, args);
}

/** Ends the loopback bridge's waiting file chooser as cancelled; nothing elsewhere. */
export function cancelChooser(): Promise<void> {
  return (transportCache ?? transport()).cancelChooser?.() ?? Promise.resolve();
}

/** True when the page has a back end behind it (the window or the loopback bridge). */
export function inShell(): boolean {
  return transport().kind !== 'none';
}

export type { Json };

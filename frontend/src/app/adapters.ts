// The host adapter slots: each area asks its slot for the adapter the page frame installed.
import type {
  Arrivals,
  BackupStatus,
  HostConnection,
  JoinOutcome,
  KnownHost,
  Latest,
  LinkKinds,
  NearbyHost,
  OpenedDatabase,
  RecentDatabase,
  SharingStatus,
  ConnectedDesk,
  StartNotice,
  WindowClock,
} from '../engine/protocol';
import { provideHost, type HostAdapter } from '../engine/client';

export interface RestoreAdapter {
  openReport(): Promise<OpenedDatabase | null>;
  list(): Promise<unknown>;
  examine(stamp: string): Promise<unknown>;
  stage(stamp: string): Promise<unknown>;
  cancel(): Promise<unknown>;
  backupStatus(): Promise<BackupStatus | null>;
}

export interface ImporterAdapter {
  choose(): Promise<unknown>;
  chooseFolder(): Promise<unknown>;
  confirmTyped(path: string): Promise<unknown>;
  preview(path: string, options: unknown): Promise<unknown>;
  check(path: string, options: unknown, plan: unknown): Promise<unknown>;
  run(path: string, options: unknown, plan: unknown): Promise<unknown>;
}

export interface FilesAdapter {
  chooseToOpen(): Promise<string | null>;
  chooseToCreate(suggested: string): Promise<string | null>;
  open(path: string): Promise<OpenedDatabase>;
  create(path: string, displayName: string): Promise<OpenedDatabase>;
  openInNewWindow?(path: string): Promise<unknown>;
  joinHere?(path: string, login: string, password: string): Promise<JoinOutcome>;
  recent(): Promise<RecentDatabase[]>;
  recentForLinks(): Promise<RecentDatabase[]>;
  forget(path: string): Promise<unknown>;
  startNotice?(): Promise<StartNotice | null>;
  chooseTemplateToSave(suggested: string): Promise<string | null>;
  chooseTemplateToOpen(): Promise<string | null>;
  writeText(path: string, text: string): Promise<unknown>;
  readText(path: string): Promise<string>;
}

export interface ExportFilesAdapter {
  choose(suggested: string): Promise<string | null>;
  write(path: string, text: string): Promise<unknown>;
}

export interface SharingAdapter {
  status(): Promise<SharingStatus>;
  start(): Promise<SharingStatus>;
  stop(): Promise<SharingStatus>;
  beginPairing(): Promise<SharingStatus>;
  cancelPairing(): Promise<SharingStatus>;
  nearby(): Promise<NearbyHost[]>;
  pair(host: NearbyHost, code: string): Promise<unknown>;
  connect(host: NearbyHost, login: string, password: string): Promise<HostConnection>;
  connection(): Promise<HostConnection | null>;
  disconnect(): Promise<OpenedDatabase | null>;
  known(): Promise<KnownHost[]>;
  desks(): Promise<ConnectedDesk[]>;
}

export interface UpdatesAdapter {
  version(): Promise<string | null>;
  latest(): Promise<Latest | 'managed' | null>;
  keeper(): Promise<string | null>;
}

export interface DiagnosticsAdapter {
  report(clock: WindowClock | null): Promise<string>;
  save(report: string): Promise<string | null>;
}

export interface DisplayAdapter {
  zoom(factor: number): Promise<unknown>;
  desktopTextScale(): Promise<number | null>;
}

export interface WindowAdapter {
  setTitle(title: string): Promise<unknown>;
  setMinWidth(width: number): Promise<unknown>;
  toggleFullScreen(): Promise<unknown>;
  takeFunctionKeys(keys: string[]): Promise<unknown>;
}

export interface ArrivalsAdapter {
  take(): Promise<Arrivals>;
  handOver(link: string): Promise<boolean>;
}

export interface LinkKindsAdapter {
  list(): Promise<LinkKinds>;
  add(name: string): Promise<LinkKinds>;
  remove(name: string): Promise<LinkKinds>;
}

export interface LinkOpener {
  open(url: string): Promise<unknown>;
  openLink(url: string): Promise<unknown>;
}

export interface WebPagesAdapter {
  choose(suggested: string, report: string): Promise<string | null>;
  chooseTemplate(report: string | null, suggested: string | null): Promise<string | null>;
  save(page: unknown, template: string | null, path: string, report: string): Promise<{ path: string; bytes: number }>;
  savedTo(report: string): Promise<string | null>;
}

interface Slots {
  restore: RestoreAdapter | null;
  importer: ImporterAdapter | null;
  files: FilesAdapter | null;
  exportFiles: ExportFilesAdapter | null;
  sharing: SharingAdapter | null;
  updates: UpdatesAdapter | null;
  diagnostics: DiagnosticsAdapter | null;
  display: DisplayAdapter | null;
  window: WindowAdapter | null;
  arrivals: ArrivalsAdapter | null;
  linkKinds: LinkKindsAdapter | null;
  linkOpener: LinkOpener | null;
  webPages: WebPagesAdapter | null;
}

const slots: Slots = {
  restore: null,
  importer: null,
  files: null,
  exportFiles: null,
  sharing: null,
  updates: null,
  diagnostics: null,
  display: null,
  window: null,
  arrivals: null,
  linkKinds: null,
  linkOpener: null,
  webPages: null,
};

export function install<K extends keyof Slots>(slot: K, adapter: Slots[K]): void {
  slots[slot] = adapter;
}

export function installHost(adapter: HostAdapter | null): void {
  provideHost(adapter);
}

/** Empties every slot (tests, and a page that starts again). */
export function clearAdapters(): void {
  for (const key of Object.keys(slots) as (keyof Slots)[]) slots[key] = null as never;
  provideHost(null);
}

function needed<T>(value: T | null, missing: string): T {
  if (!value) throw new Error(missing);
  return value;
}

export const restoreApi = () => needed(slots.restore, 'no restore API has been provided');
export const importerApi = () => needed(slots.importer, 'no importer has been provided');
export const filesApi = () => needed(slots.files, 'no files API has been provided');
export const sharingApi = () => needed(slots.sharing, 'no sharing API has been provided');
export const filesAdapter = (): FilesAdapter | null => slots.files;
export const restoreAdapter = (): RestoreAdapter | null => slots.restore;
export const sharingAdapter = (): SharingAdapter | null => slots.sharing;
export const displayAdapter = (): DisplayAdapter | null => slots.display;
export const windowAdapter = (): WindowAdapter | null => slots.window;
export const diagnosticsAdapter = (): DiagnosticsAdapter | null => slots.diagnostics;

const openInTab = async (url: string) => {
  globalThis.open?.(url, '_blank', 'noopener,noreferrer');
};

export function linkOpener(): LinkOpener {
  return (
    slots.linkOpener ?? {
      open: openInTab,
      openLink: async (url) => {
        if (/^file:/i.test(url.trim())) throw new Error('a browser build cannot open files on this computer');
        await openInTab(url);
      },
    }
  );
}

export function arrivalsApi(): ArrivalsAdapter {
  return slots.arrivals ?? { take: async () => ({ links: [], files: [] }), handOver: async () => false };
}

export function updatesApi(): UpdatesAdapter {
  return slots.updates ?? { version: async () => null, latest: async () => null, keeper: async () => null };
}

export function exportFilesApi(): ExportFilesAdapter {
  return slots.exportFiles ?? { choose: async (name) => name, write: async () => undefined };
}

export function linkKindsApi(make: () => LinkKindsAdapter): LinkKindsAdapter {
  slots.linkKinds ??= make();
  return slots.linkKinds;
}

export function webPagesApi(make: () => WebPagesAdapter): WebPagesAdapter {
  slots.webPages ??= make();
  return slots.webPages;
}

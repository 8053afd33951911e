// In-page substitutes for the program's services in browser mode: restore points and backups,
// the importer, database files, sharing and the update check.
import type { FilesAdapter, ImporterAdapter, RestoreAdapter, SharingAdapter, UpdatesAdapter } from '../host';
import type { BackupStatus, KnownHost, Latest, NearbyHost, OpenedDatabase, RecentDatabase, RestorePoint, StartNotice } from '../../wire/protocol';
import type { ConnectedDesk, HostConnection, SharingStatus } from '../../wire/protocol';
import { DATABASE_ID } from './ground/state';

// What only the program can do is refused in words of its own, shown as they are.
const programOnly = (words: string) => Promise.reject(new Error(words));

const wait = (ms: number | undefined) => (ms ? new Promise<void>((r) => setTimeout(r, ms)) : Promise.resolve());

export interface RestoreOptions {
  delay?: number;
  /** When set, listing the restore points fails with this value. */
  failing?: unknown;
  points?: RestorePoint[];
  status?: BackupStatus | null;
  offMachineError?: string | null;
  /** The start-up report's own members, over the one made from the database's name. */
  report?: Partial<OpenedDatabase>;
  /** No database is open: the start-up report is none. */
  nothingOpen?: boolean;
}

export function restoreSubstitute(displayName: () => string, options: RestoreOptions = {}): RestoreAdapter {
  const points = options.points ?? [];
  const report = (): OpenedDatabase => ({
    database: `/home/demo/Documents/${displayName()}.vlk`,
    display_name: displayName(),
    created: false,
    restore: null,
    backups: `/home/demo/Documents/${displayName()} backups`,
    off_machine: null,
    off_machine_error: options.offMachineError ?? null,
    backups_running: true,
    database_id: DATABASE_ID,
    ...options.report,
  });
  const refused = () => programOnly('restoring needs the Velkora program: a page in a browser keeps no backups');
  return {
    openReport: async () => {
      await wait(options.delay);
      return options.nothingOpen ? null : report();
    },
    list: async () => {
      await wait(options.delay);
      if (options.failing !== undefined) throw options.failing;
      return { points, off_machine: null, off_machine_error: options.offMachineError ?? null, pending: null };
    },
    examine: refused,
    stage: refused,
    cancel: async () => null,
    backupStatus: async () => {
      await wait(options.delay);
      return options.status ?? null;
    },
  };
}

/** The importer of a page without the program: every way in says that only the program reads files (a gallery
 * state that shows an import brings an importer of its own, with its file). */
export function importerSubstitute(): ImporterAdapter {
  const none = () => programOnly('importing files needs the Velkora program');
  return { choose: none, chooseFolder: none, confirmTyped: none, preview: none, check: none, run: none };
}

export interface FilesOptions {
  recent?: RecentDatabase[];
  startNotice?: StartNotice | null;
}

export function filesSubstitute(options: FilesOptions = {}): FilesAdapter {
  const none = () => programOnly('database files need the Velkora program: this page keeps its database in memory');
  const texts = new Map<string, string>();
  return {
    chooseToOpen: none,
    chooseToCreate: none,
    open: none,
    create: none,
    recent: async () => options.recent ?? [],
    recentForLinks: async () => options.recent ?? [],
    forget: async () => null,
    startNotice: async () => options.startNotice ?? null,
    chooseTemplateToSave: async (suggested) => suggested,
    chooseTemplateToOpen: async () => null,
    writeText: async (path, text) => void texts.set(path, text),
    readText: async (path) => texts.get(path) ?? Promise.reject(`nothing was written to ${path}`),
  };
}

export interface SharingOptions {
  nearby?: NearbyHost[];
  known?: KnownHost[];
  desks?: ConnectedDesk[];
  connection?: HostConnection | null;
}

/** The fingerprint the substitute's sharing shows: a SHA-256 in hexadecimal, as a real host's is. */
const PLAYED_FINGERPRINT = '3f9a1c07b2e84d56a0c9e17f4b3d2a8865e0f1c47d9b2a3e8c6f05d1a7b4e923';

export function sharingSubstitute(options: SharingOptions = {}): SharingAdapter {
  let status: SharingStatus = { on: false, address: null, fingerprint: null, pairing: null };
  const none = () => programOnly('sharing on the office network needs the Velkora program');
  return {
    status: async () => status,
    start: async () => (status = { ...status, on: true, address: '192.168.1.20:47213', fingerprint: PLAYED_FINGERPRINT }),
    stop: async () => (status = { on: false, address: null, fingerprint: null, pairing: null }),
    beginPairing: none,
    cancelPairing: async () => (status = { ...status, pairing: null }),
    nearby: async () => options.nearby ?? [],
    pair: none,
    connect: none,
    connection: async () => options.connection ?? null,
    disconnect: async () => null,
    known: async () => options.known ?? [],
    desks: async () => options.desks ?? [],
  };
}

export interface UpdateOptions {
  version?: string;
  latest?: Latest | null;
  /** Who keeps the program up to date, when the system's package manager does. */
  keeper?: string | null;
}

export function updatesSubstitute(options: UpdateOptions = {}): UpdatesAdapter {
  return {
    version: async () => options.version ?? '1.0.0',
    latest: async () => (options.keeper ? 'managed' : (options.latest ?? null)),
    keeper: async () => options.keeper ?? null,
  };
}

// The files store: every opening, creation and join of a database for the page, each ending in its landing.
import type { OpenedDatabase, RecentDatabase } from '../wire/protocol';
import { readablePath } from '../wire/pathText';
import { HostError } from '../engine/errors';
import { errorSaid } from '../engine/errors';
import { messageOf } from '../engine/said';
import { pageHost, filesService } from '../engine/host';
import { connection } from './connection.svelte';
import { closing } from './window/closing.svelte';
import { landed, rereadOnLanding, type AfterLanding } from './landing.svelte';
import { t } from '../i18n';

/** The file name offered for a new database of that name. */
export function suggestedFileName(name: string): string {
  const cleaned = name
    .trim()
    .replace(/[\\/:*?"<>|]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return `${cleaned === '' ? t('databases.untitledFile') : cleaned}.vlk`;
}

class FilesStore {
  recent = $state<RecentDatabase[]>([]);
  loaded = $state(false);
  busy = $state(false);
  /** The last failure, worded only when shown so that it follows the language. */
  failure = $state<unknown>(null);
  joinable = $state<{ path: string; who: string } | null>(null);
  joinFailure = $state<unknown>(null);
  joining = $state(false);
  /** A typed path where there is no database: offered to be made there. */
  missing = $state<string | null>(null);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  get joinProblem(): string | null {
    return this.joinFailure === null ? null : messageOf(this.joinFailure);
  }

  async load(): Promise<void> {
    try {
      this.recent = (await filesService().recent()) ?? [];
    } catch {
      this.recent = [];
    }
    this.loaded = true;
  }

  /** Settles running work and unsaved edits or designs, then runs the operation. */
  private async guard(
    operation: () => Promise<OpenedDatabase | null>,
    after?: AfterLanding,
    failed: (failure: unknown) => void = (failure) => (this.failure = failure),
  ): Promise<boolean> {
    await Promise.all([pageHost().areas.pressing.stopRuns(), pageHost().areas.imports.stop()]);
    const goOn = await new Promise<boolean>((resolve) => {
      const designs = () =>
        closing.designsThen(
          () => resolve(true),
          () => resolve(false),
        );
      if (pageHost().areas.grid.hasUnsavedEdits()) pageHost().areas.grid.leaveThen(designs, () => resolve(false));
      else designs();
    });
    if (!goOn) return false;
    this.busy = true;
    this.failure = null;
    try {
      const report = await operation();
      if (!report) return false;
      await this.landed(report, after);
      return true;
    } catch (failure) {
      if (this.offerJoin(failure)) return false;
      const said = failure instanceof HostError ? errorSaid(failure.cause) : null;
      if (said?.key === 'file.noDatabaseAt') this.missing = said.params.path ?? null;
      failed(failure);
      return false;
    } finally {
      this.busy = false;
    }
  }

  /**
   * Opens a path the person typed: a typed text grants nothing, so the program first asks them, in a box no
   * script can answer, whether to open it; a no leaves everything as it was.
   */
  async openTyped(path: string): Promise<boolean> {
    const p = path.trim();
    if (p === '') return false;
    const service = filesService();
    if (service.confirmTypedOpen) {
      this.failure = null;
      try {
        if (!(await service.confirmTypedOpen(p))) return false;
      } catch (failure) {
        this.failure = failure;
        return false;
      }
    }
    return this.openPath(p);
  }

  async openPath(path: string, after?: AfterLanding): Promise<boolean> {
    const p = path.trim();
    this.missing = null;
    if (p === '') return false;
    return this.guard(() => filesService().open(p), after);
  }

  /**
   * Makes a new database where none was found, named after its file: the save dialog opens on the
   * typed path, and the file is made where the person confirms it (a typed text grants no write).
   */
  async createMissing(): Promise<boolean> {
    const typed = this.missing;
    if (!typed) return false;
    this.missing = null;
    const suggested = /\.vlk$/i.test(typed) ? typed : `${typed}.vlk`;
    let path: string | null;
    try {
      path = await filesService().chooseToCreate(suggested);
    } catch (failure) {
      this.failure = failure;
      return false;
    }
    if (!path) return false;
    const file = readablePath(path.split(/[/\\]/).at(-1) ?? '');
    const name = file.replace(/\.vlk$/i, '').trim() || t('databases.untitledFile');
    return this.createAt(path, name);
  }

  async createAt(path: string, name: string, after?: AfterLanding): Promise<boolean> {
    return this.guard(() => filesService().create(path, name), after);
  }

  /** The open dialog's pick: null when the person cancelled, or when it failed (the failure kept to be shown). */
  private async pickToOpen(): Promise<string | null> {
    this.failure = null;
    try {
      return await filesService().chooseToOpen();
    } catch (failure) {
      this.failure = failure;
      return null;
    }
  }

  async openDialog(): Promise<boolean> {
    const path = await this.pickToOpen();
    return path ? this.openPath(path) : false;
  }

  async createNew(name: string): Promise<boolean> {
    const trimmed = name.trim();
    this.failure = null;
    if (trimmed === '') return false;
    let path: string | null;
    try {
      path = await filesService().chooseToCreate(suggestedFileName(trimmed));
    } catch (failure) {
      this.failure = failure;
      return false;
    }
    return path ? this.guard(() => filesService().create(path, trimmed)) : false;
  }

  canOpenNewWindow(): boolean {
    return typeof pageHost().files?.openInNewWindow === 'function';
  }

  async openInNewWindow(path: string): Promise<boolean> {
    const p = path.trim();
    const files = pageHost().files;
    if (p === '' || !files?.openInNewWindow) return false;
    this.busy = true;
    this.failure = null;
    try {
      await files.openInNewWindow(p);
      return true;
    } catch (failure) {
      this.failure = failure;
      return false;
    } finally {
      this.busy = false;
      await this.load();
    }
  }

  async openDialogInNewWindow(): Promise<boolean> {
    const path = await this.pickToOpen();
    return path ? this.openInNewWindow(path) : false;
  }

  async forget(path: string): Promise<void> {
    try {
      await filesService().forget(path);
    } catch (failure) {
      this.failure = failure;
    }
    await this.load();
  }

  offerJoin(failure: unknown): boolean {
    const said = failure instanceof HostError ? errorSaid(failure.cause) : null;
    if (said?.key !== 'here.sharedHere' || typeof pageHost().files?.joinHere !== 'function') return false;
    this.joinable = { path: said.params.path ?? '', who: said.params.who ?? '' };
    this.joinFailure = null;
    return true;
  }

  declineJoin(): void {
    this.joinable = null;
    this.joinFailure = null;
  }

  async joinHere(login: string, password: string): Promise<boolean> {
    const target = this.joinable;
    const files = pageHost().files;
    if (!target || !files?.joinHere || this.joining) return false;
    this.joining = true;
    this.joinFailure = null;
    let host = null;
    try {
      const ok = await this.guard(
        async () => {
          const outcome = await files.joinHere!(target.path, login, password);
          if (outcome.joined) {
            const joined = outcome.joined;
            host = joined;
            connection.tookSeat(joined);
            return {
              database: `on ${joined.server}`,
              display_name: joined.database,
              created: false,
              restore: null,
              backups: '',
              off_machine: null,
              off_machine_error: null,
              backups_running: false,
              database_id: joined.database_id ?? null,
            };
          }
          return outcome.opened ?? null;
        },
        undefined,
        (failure) => (this.joinFailure = failure),
      );
      if (ok) {
        this.joinable = null;
        if (host) connection.tookSeat(host);
      }
      return ok;
    } finally {
      this.joining = false;
    }
  }

  /** The landing step: the page forgets the previous database and shows the new one. */
  landed(report: OpenedDatabase, after?: AfterLanding): Promise<void> {
    return landed(report, after);
  }
}

export const files = new FilesStore();
rereadOnLanding.push(() => files.load());

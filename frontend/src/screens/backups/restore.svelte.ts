// The restore store: the database's restore points, the one chosen and examined, and a restore staged
// for the next start; every call goes through the restore operations of the host.
import type { RestoreAdapter } from '../../engine/host';
import { pageHost } from '../../engine/host';
import type { PendingRestore, RestorePoint, RestorePoints, StagedRestore } from '../../wire/protocol';
import { browserRestore } from './browserRestore';
import { failureText } from './restoreWords';

let stand_in: RestoreAdapter | null = null;

/** The desktop program's restore operations, else the browser's sample ones. */
export function restoreApi(): RestoreAdapter {
  const given = pageHost().restore;
  if (given) return given;
  stand_in ??= browserRestore();
  return stand_in;
}

export class RestoreStore {
  list = $state.raw<RestorePoints | null>(null);
  chosen = $state.raw<StagedRestore | null>(null);
  chosenStamp = $state<string | null>(null);
  loading = $state(false);
  examining = $state(false);
  staging = $state(false);
  error = $state<string | null>(null);
  staged = $state.raw<PendingRestore | null>(null);

  constructor(private readonly api: () => RestoreAdapter = restoreApi) {}

  get points(): RestorePoint[] {
    return this.list?.points ?? [];
  }

  get pending(): PendingRestore | null {
    return this.staged ?? this.list?.pending ?? null;
  }

  get listIncomplete(): boolean {
    return Boolean(this.list?.off_machine_error);
  }

  async refresh(): Promise<void> {
    this.loading = true;
    this.error = null;
    try {
      this.list = await this.api().list();
    } catch (failure) {
      this.error = failureText(failure);
    } finally {
      this.loading = false;
    }
  }

  /** Examines a point afresh; an answer for an earlier choice that comes late is dropped. */
  async choose(stamp: string): Promise<void> {
    this.chosenStamp = stamp;
    this.chosen = null;
    this.examining = true;
    this.error = null;
    try {
      const answer = await this.api().examine(stamp);
      if (this.chosenStamp === stamp) this.chosen = answer;
    } catch (failure) {
      if (this.chosenStamp === stamp) this.error = failureText(failure);
    } finally {
      if (this.chosenStamp === stamp) this.examining = false;
    }
  }

  /** Forgets the choice; an examination still under way for it then ends unseen. */
  clearChoice(): void {
    this.chosenStamp = null;
    this.chosen = null;
    this.examining = false;
    this.error = null;
  }

  async stage(): Promise<boolean> {
    const stamp = this.chosen?.point?.stamp;
    if (!stamp || !this.chosen?.can_restore) return false;
    this.staging = true;
    this.error = null;
    try {
      this.staged = await this.api().stage(stamp);
      return true;
    } catch (failure) {
      this.error = failureText(failure);
      return false;
    } finally {
      this.staging = false;
    }
  }

  async cancelPending(): Promise<void> {
    this.error = null;
    try {
      await this.api().cancel();
      this.staged = null;
      await this.refresh();
    } catch (failure) {
      this.error = failureText(failure);
    }
  }
}

export const restore = new RestoreStore();

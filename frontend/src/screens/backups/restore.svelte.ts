// The restore store: the database's restore points, the one chosen and examined, and a restore staged
// for the next start; every call goes through the restore operations of the host.
import type { RestoreAdapter } from '../../engine/host';
import { pageHost } from '../../engine/host';
import type { PendingRestore, RestorePoint, RestorePoints, StagedRestore } from '../../wire/protocol';
import { browserRestore } from './browserRestore';
import { t } from '../../i18n';
import { failureText } from './restoreWords';

let stand_in: RestoreAdapter | null = null;

/** The desktop program's restore operations, else the browser's sample ones. */
export function restoreApi(): RestoreAdapter {
  const given = pageHost().restore;
  if (given) return given;
  stand_in ??= browserRestore();
  return stand_in;
}

/** The copies off this machine that have not come after this long are said to be slow in coming. */
export const offMachineSlowAfter = 5_000;
/** And after this long the list stops waiting for them, saying that the store did not answer. */
export const offMachineGivenUpAfter = 30_000;

/** The local list with the off-machine copies put in: a copy on both sides is one point that says so. */
export function withOffMachine(local: RestorePoints, off: RestorePoints): RestorePoints {
  const points = local.points.map((p) => ({ ...p }));
  for (const point of off.points) {
    const same = points.find((p) => p.stamp === point.stamp);
    if (same) same.off_machine = point.off_machine;
    else points.push(point);
  }
  points.sort((a, b) => (a.stamp < b.stamp ? 1 : a.stamp > b.stamp ? -1 : 0));
  return { ...local, points, off_machine: off.off_machine ?? local.off_machine, off_machine_error: off.off_machine_error };
}

export class RestoreStore {
  list = $state.raw<RestorePoints | null>(null);
  /** The copies kept off this machine are being asked for; the ones on this computer are listed meanwhile. */
  offMachineAsking = $state(false);
  /** They have been asked for a while without an answer. */
  offMachineSlow = $state(false);
  private listing = 0;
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

  /**
   * Lists the restore points on this computer; where the program asks the store apart, the copies kept off this
   * machine are put in as they come, waited for no longer than `offMachineGivenUpAfter`.
   */
  async refresh(): Promise<void> {
    const turn = ++this.listing;
    const api = this.api();
    this.loading = true;
    this.error = null;
    this.offMachineAsking = false;
    this.offMachineSlow = false;
    try {
      const local = await api.list();
      if (turn === this.listing) this.list = local;
    } catch (failure) {
      if (turn === this.listing) this.error = failureText(failure);
    } finally {
      if (turn === this.listing) this.loading = false;
    }
    const store = this.list?.off_machine;
    if (turn !== this.listing || !store || !api.listOffMachine) return;
    this.offMachineListed = this.addOffMachine(turn, api, store);
  }

  /** The asking for the copies off this machine that the last listing started, settled when they are in. */
  offMachineListed: Promise<void> = Promise.resolve();

  private async addOffMachine(turn: number, api: RestoreAdapter, store: string): Promise<void> {
    this.offMachineAsking = true;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const answer = await new Promise<RestorePoints | string>((resolve) => {
      timers.push(setTimeout(() => turn === this.listing && (this.offMachineSlow = true), offMachineSlowAfter));
      timers.push(setTimeout(() => resolve(t('restore.offMachine.silent', { store, seconds: offMachineGivenUpAfter / 1000 })), offMachineGivenUpAfter));
      api.listOffMachine!().then(resolve, (failure) => resolve(failureText(failure)));
    });
    for (const timer of timers) clearTimeout(timer);
    if (turn !== this.listing || !this.list) return;
    this.offMachineAsking = false;
    this.offMachineSlow = false;
    this.list = typeof answer === 'string' ? { ...this.list, off_machine_error: answer } : withOffMachine(this.list, answer);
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

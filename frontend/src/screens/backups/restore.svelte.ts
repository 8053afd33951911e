// The restore store: the database's restore points, the one chosen and examined, and a restore staged
// for the next start; every call goes through the restore operations of the host.
import type { RestoreAdapter } from '../../engine/host';
import { pageHost } from '../../engine/host';
import type { OtherCopies, OtherCopy, PendingRestore, RestorePoint, RestorePoints, StagedRestore } from '../../wire/protocol';
import { browserRestore } from './browserRestore';
import { t } from '../../i18n';
import { failureText, newestFirst } from './restoreWords';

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
  newestFirst(points);
  return { ...local, points, off_machine: off.off_machine ?? local.off_machine, off_machine_error: off.off_machine_error };
}

/** How a copy of another database is named to the program: its key in the store, else its path here. */
export function otherCopyName(copy: Pick<OtherCopy, 'off_machine' | 'on_this_computer'>): string {
  return copy.off_machine ?? copy.on_this_computer ?? '';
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
  /** The copies of other databases of this file name, listed apart; null until asked for, or where the program has none. */
  others = $state.raw<OtherCopies | null>(null);
  /** The copy of another database chosen, by its name (`otherCopyName`), and what examining it found. */
  otherChosen = $state<string | null>(null);
  otherExamined = $state.raw<StagedRestore | null>(null);
  otherBusy = $state(false);
  otherError = $state<string | null>(null);
  /** Where the chosen copy was last written as a new database file. */
  restoredAs = $state<string | null>(null);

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
    if (turn !== this.listing) return;
    if (api.others) this.othersListed = this.listOthers(turn, api);
    const store = this.list?.off_machine;
    if (!store || !api.listOffMachine) return;
    this.offMachineListed = this.addOffMachine(turn, api, store);
  }

  /** The asking for the copies of other databases that the last listing started, settled when they are in. */
  othersListed: Promise<void> = Promise.resolve();

  private async listOthers(turn: number, api: RestoreAdapter): Promise<void> {
    try {
      const answer = await api.others!();
      if (turn === this.listing) this.others = answer;
    } catch (failure) {
      if (turn === this.listing) this.otherError = failureText(failure);
    }
  }

  /** Examines a copy of another database afresh; an answer for an earlier choice that comes late is dropped. */
  async chooseOther(copy: string): Promise<void> {
    const api = this.api();
    if (!api.examineOther) return;
    this.otherChosen = copy;
    this.otherExamined = null;
    this.otherError = null;
    this.restoredAs = null;
    this.otherBusy = true;
    try {
      const answer = await api.examineOther(copy);
      if (this.otherChosen === copy) this.otherExamined = answer;
    } catch (failure) {
      if (this.otherChosen === copy) this.otherError = failureText(failure);
    } finally {
      if (this.otherChosen === copy) this.otherBusy = false;
    }
  }

  /** Puts the chosen copy into this database at the next start; the program refuses it over work. */
  async stageOther(): Promise<boolean> {
    const copy = this.otherChosen;
    const api = this.api();
    if (!copy || !this.otherExamined?.can_restore || !api.stageOther) return false;
    const stage = api.stageOther.bind(api);
    return this.otherStep(async () => {
      this.otherBusy = true;
      this.staged = await stage(copy);
      return true;
    });
  }

  /** Writes the chosen copy as a new database file where the person chooses; nothing when they choose nowhere. */
  async restoreOtherAsNew(): Promise<boolean> {
    const copy = this.otherChosen;
    const api = this.api();
    const files = pageHost().files;
    if (!copy || !this.otherExamined?.can_restore || !api.restoreAsNew || !files) return false;
    const name = this.otherExamined.report.database_name || 'Velkora';
    const write = api.restoreAsNew.bind(api);
    return this.otherStep(async () => {
      const path = await files.chooseToCreate(`${t('restore.others.fileName', { name })}.vlk`);
      if (!path) return false;
      this.otherBusy = true;
      this.restoredAs = await write(copy, path);
      return true;
    });
  }

  /** A step on the chosen copy of another database: its failure is said beside the copy, and the copy is free again after it. */
  private async otherStep(step: () => Promise<boolean>): Promise<boolean> {
    this.otherError = null;
    try {
      return await step();
    } catch (failure) {
      this.otherError = failureText(failure);
      return false;
    } finally {
      this.otherBusy = false;
    }
  }

  /** Opens the file the copy was written as, in a window of its own. */
  async openRestored(): Promise<void> {
    const path = this.restoredAs;
    const files = pageHost().files;
    if (!path || !files?.openInNewWindow) return;
    try {
      await files.openInNewWindow(path);
    } catch (failure) {
      this.otherError = failureText(failure);
    }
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

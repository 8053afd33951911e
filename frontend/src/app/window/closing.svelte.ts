// The closing store: settles a window's close (sharing, record edits, unsaved designs), and guards
// other ways of leaving unsaved designs.
import { invoke } from '../../engine/bridge';
import { messageOf } from '../../engine/said';
import { pageHost } from '../../engine/host';

export type DesignKind = 'form' | 'report' | 'macro';
const allKinds: DesignKind[] = ['form', 'report', 'macro'];

interface DesignQuestion {
  going: () => void;
  stayed: () => void;
  kinds: DesignKind[];
}

interface SharingQuestion {
  count: number;
  going: () => void;
  stayed: () => void;
}

class ClosingStore {
  #asking = $state<DesignQuestion | null>(null);
  #sharing = $state<SharingQuestion | null>(null);
  /** Called after every change of a question (the back store waits while one is open). */
  readonly watchers = new Set<() => void>();

  get asking(): DesignQuestion | null {
    return this.#asking;
  }
  set asking(q: DesignQuestion | null) {
    this.#asking = q;
    for (const watch of this.watchers) watch();
  }
  get sharing(): SharingQuestion | null {
    return this.#sharing;
  }
  set sharing(q: SharingQuestion | null) {
    this.#sharing = q;
    for (const watch of this.watchers) watch();
  }
  saving = $state(false);
  problem = $state<string | null>(null);
  /** Raised when a design store changes, so that `unsaved` is read again. */
  version = $state(0);

  get unsaved() {
    void this.version;
    return pageHost().areas.designs.unsaved();
  }

  get inQuestion() {
    const kinds = this.asking?.kinds ?? allKinds;
    return this.unsaved.filter((d) => kinds.includes(d.kind));
  }

  designsThen(going: () => void, stayed: () => void, kind?: DesignKind): void {
    const kinds = kind ? [kind] : allKinds;
    if (!this.unsaved.some((d) => kinds.includes(d.kind))) {
      going();
      return;
    }
    this.problem = null;
    const earlier = this.asking;
    this.asking = { going, stayed, kinds };
    earlier?.stayed();
  }

  async saveAndGo(): Promise<void> {
    const question = this.asking;
    if (!question) return;
    this.saving = true;
    this.problem = null;
    try {
      for (const kind of allKinds) {
        if (!question.kinds.includes(kind) || !this.unsaved.some((d) => d.kind === kind)) continue;
        const failure = await pageHost().areas.designs.save(kind);
        if (failure !== null) {
          this.problem = failure;
          return;
        }
      }
    } catch (failure) {
      this.problem = messageOf(failure);
      return;
    } finally {
      this.saving = false;
      this.version++;
    }
    this.asking = null;
    question.going();
  }

  discardAndGo(): void {
    const question = this.asking;
    if (!question) return;
    this.asking = null;
    for (const kind of question.kinds) pageHost().areas.designs.discard(kind);
    this.version++;
    question.going();
  }

  stay(): void {
    const question = this.asking;
    this.asking = null;
    this.problem = null;
    question?.stayed();
  }

  async sharingThen(going: () => void, stayed: () => void): Promise<void> {
    let count = 0;
    try {
      const sharing = pageHost().sharing;
      if (sharing && (await sharing.status()).on) count = (await sharing.desks()).length;
    } catch {
      count = 0;
    }
    if (count === 0) {
      going();
      return;
    }
    const earlier = this.sharing;
    this.sharing = { count, going, stayed };
    earlier?.stayed();
  }

  stopSharingAndGo(): void {
    const question = this.sharing;
    this.sharing = null;
    question?.going();
  }

  keepSharing(): void {
    const question = this.sharing;
    this.sharing = null;
    question?.stayed();
  }
}

export const closing = new ClosingStore();

/** The page hook the shell's close script calls: ask, settle, then close or stay. */
export async function settleClose(call: (name: string) => Promise<unknown> = (n) => invoke(n, {})): Promise<void> {
  await call('close_asking').catch(() => undefined);
  const stayed = () => void call('close_cancelled').catch(() => undefined);
  const going = () => void call('close_window').catch(() => undefined);
  pageHost().areas.pressing.dismissMessage();
  await closing.sharingThen(() => pageHost().areas.grid.leaveThen(() => closing.designsThen(going, stayed), stayed), stayed);
}

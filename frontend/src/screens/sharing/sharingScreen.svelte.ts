// The sharing screen's store: this window's sharing status, its pairing code and the desks connected
// now; the computers this one has paired with and those sharing nearby; and the join dialog that
// pairs with one by its code and signs in to it.
import type { ConnectedDesk, HostConnection, KnownHost, NearbyHost, SharingStatus } from '../../wire/protocol';
import type { PairedHost } from '../../wire/generated/windowCommands';
import { pageHost, type SharingAdapter } from '../../engine/host';
import { connection } from '../../app/connection.svelte';
import { structure } from '../import/structure.svelte';
import { schema } from '../../app/schema.svelte';
import { engineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import { language, t } from '../../i18n';
import { update } from '../../app/window/update.svelte';
import { people } from '../people/people.svelte';
import { reconnectionHost, sortDesks, sortKnown, sortNearby } from './sharingLists';

/** The join dialog: the chosen host, then its code, then the sign-in, then the connection made. */
export interface JoinDialog {
  host: NearbyHost;
  again: boolean;
  code: string;
  failure: unknown;
  paired: PairedHost | null;
  pairing: boolean;
  login: string;
  password: string;
  connecting: boolean;
  connected: HostConnection | null;
}

/** How often the status is read again while a code is shown. */
export const codeCheck = 2_000;

class SharingScreenStore {
  status = $state<SharingStatus | null>(null);
  desks = $state<ConnectedDesk[]>([]);
  known = $state<KnownHost[]>([]);
  nearby = $state<NearbyHost[]>([]);
  looking = $state(false);
  busy = $state(false);
  failure = $state<unknown>(null);
  join = $state<JoinDialog | null>(null);
  /** Whether the database asks to be shared whenever it opens here; null: not known, and the box is hidden. */
  shareOnOpen = $state<boolean | null>(null);
  savingShareOnOpen = $state(false);
  shareOnOpenFailure = $state<unknown>(null);

  get problem(): string | null {
    return this.failure === null ? null : messageOf(this.failure);
  }

  get shareOnOpenProblem(): string | null {
    return this.shareOnOpenFailure === null ? null : messageOf(this.shareOnOpenFailure);
  }

  get joinProblem(): string | null {
    return this.join?.failure ? messageOf(this.join.failure) : null;
  }

  get available(): boolean {
    return pageHost().sharing !== null;
  }

  /** Reads the status, the desks and the paired computers again; a failure is shown, a success leaves an earlier problem. */
  async load(): Promise<void> {
    const sharing = pageHost().sharing;
    if (!sharing) return;
    try {
      this.status = await sharing.status();
      this.desks = this.status.on ? sortDesks(await sharing.desks(), language.current) : [];
      this.known = sortKnown(await sharing.known(), language.current);
    } catch (e) {
      this.failure = e;
    }
  }

  /**
   * Reads the status again every `codeCheck` while a code is shown, until the stop it gives back is called: a desk
   * that paired with the code has spent it, and the host no longer offers it.
   */
  followCode(): () => void {
    const timer = setInterval(() => void this.readStatus(), codeCheck);
    return () => clearInterval(timer);
  }

  /** The status and the desks read again; an action under way has the last word, and a failed read says nothing. */
  private async readStatus(): Promise<void> {
    const sharing = pageHost().sharing;
    if (!sharing || this.busy) return;
    try {
      const status = await sharing.status();
      const desks = status.on ? sortDesks(await sharing.desks(), language.current) : [];
      if (this.busy) return;
      this.status = status;
      this.desks = desks;
    } catch {
      // The next read tries again.
    }
  }

  /** What the screen reads as it opens: it then reads the status again only when asked, so a code's end shows at the next read. */
  async open(): Promise<void> {
    void update.learnKeeper();
    void this.readShareOnOpen();
    await this.load();
    await people.load();
    await this.look();
  }

  /** The note that a paired computer would have no account to sign in with. */
  get noAccounts(): boolean {
    return people.loaded && people.error === null && people.activeUsers.length === 0;
  }

  /** Reads the share-on-open setting of the window's own database; working in another computer's, there is none. */
  async readShareOnOpen(): Promise<void> {
    if (connection.remote) {
      this.shareOnOpen = null;
      return;
    }
    try {
      this.shareOnOpen = (await engineClient().info()).share_on_open === true;
    } catch {
      this.shareOnOpen = null;
    }
  }

  /** Stores the setting; a refusal is shown and the box goes back to what the database holds. */
  async changeShareOnOpen(on: boolean): Promise<void> {
    if (this.savingShareOnOpen) return;
    this.shareOnOpenFailure = null;
    this.savingShareOnOpen = true;
    // The box shows the new state at once, so that reading the stored one back after a refusal sets it back.
    this.shareOnOpen = on;
    try {
      await engineClient().setShareOnOpen(on);
    } catch (e) {
      this.shareOnOpenFailure = e;
      await this.readShareOnOpen();
    } finally {
      this.savingShareOnOpen = false;
    }
  }

  /** Looks for hosts nearby; a failed look keeps the list it had and says nothing. */
  async look(): Promise<void> {
    const sharing = pageHost().sharing;
    if (!sharing || this.looking) return;
    this.looking = true;
    try {
      this.nearby = sortNearby(await sharing.nearby(), language.current);
    } catch {
      // The list stays as it was.
    } finally {
      this.looking = false;
    }
  }

  private async run(step: (s: SharingAdapter) => Promise<SharingStatus>) {
    const sharing = pageHost().sharing;
    if (!sharing || this.busy) return;
    this.busy = true;
    this.failure = null;
    try {
      this.status = await step(sharing);
      this.desks = this.status.on ? sortDesks(await sharing.desks(), language.current) : [];
    } catch (e) {
      this.failure = e;
    } finally {
      this.busy = false;
    }
  }

  start = () => this.run((s) => s.start());
  stop = () => this.run((s) => s.stop());
  beginPairing = () => this.run((s) => s.beginPairing());
  cancelPairing = () => this.run((s) => s.cancelPairing());

  private choose(host: NearbyHost, again: boolean, paired: PairedHost | null): void {
    this.join = { host, again, code: '', failure: null, paired, pairing: false, login: '', password: '', connecting: false, connected: null };
  }

  /** Pairing with a host found nearby: the dialog asks for its code. */
  pairWith = (host: NearbyHost) => this.choose(host, false, null);

  /** Connecting again to a paired host: the dialog opens at the sign-in. */
  reconnect = (known: KnownHost) =>
    this.choose(reconnectionHost(known, this.nearby), true, {
      database: known.database,
      server: known.server,
      fingerprint: known.fingerprint,
      remembered: known.this_run_only !== true,
    });

  /** Opens the sign-in for the paired host of that server and database, when this computer knows it. */
  async reconnectTo(server: string, database: string): Promise<void> {
    await this.load();
    const known = this.known.find((k) => k.server === server && k.database === database);
    if (known) this.reconnect(known);
  }

  closeJoin = () => {
    this.join = null;
  };

  async confirmCode(): Promise<void> {
    const sharing = pageHost().sharing;
    const join = this.join;
    if (!sharing || !join || join.pairing || join.code.trim() === '') return;
    join.pairing = true;
    join.failure = null;
    try {
      join.paired = await sharing.pair(join.host, join.code);
      this.known = sortKnown(await sharing.known(), language.current);
    } catch (e) {
      join.failure = e;
    } finally {
      join.pairing = false;
    }
  }

  async connect(): Promise<void> {
    const sharing = pageHost().sharing;
    const join = this.join;
    if (!sharing || !join || join.connecting || join.login.trim() === '') return;
    join.connecting = true;
    join.failure = null;
    const password = join.password;
    try {
      // Record loops and folder imports end first: what they write belongs to the database being left.
      await pageHost().areas.grid.runEnded();
      await pageHost().areas.imports.stop();
      const made = await sharing.connect(join.host, join.login, password);
      // Signed in, the password is not kept; a refused one stays in its field to be mended.
      join.password = '';
      structure.lastImport = null;
      connection.tookSeat(made);
      join.connected = made;
      await schema.reintrospect();
      const { app } = await import('../../app/appStore.svelte');
      await app.load();
      await this.load();
    } catch (e) {
      join.failure = e;
    } finally {
      join.connecting = false;
    }
  }
}

export const sharingScreen = new SharingScreenStore();

/** A fingerprint in groups of four, so a person can read it aloud and compare it with another screen. */
export function groupedFingerprint(fingerprint: string): string {
  return fingerprint.match(/.{1,4}/g)?.join(' ') ?? '';
}

/** A connected desk's line: its person and device, then its address when it has one. */
export function deskLine(desk: ConnectedDesk): string {
  const line = t('sharing.host.desk', { person: desk.person, device: desk.device });
  return desk.address ? `${line} · ${desk.address}` : line;
}

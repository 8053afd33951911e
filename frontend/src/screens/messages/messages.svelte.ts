// The messages store: the message tables of the database as the engine lists them, the set-up
// asked for, filing files dropped on a record's Messages panel, a folder being brought in, and the
// message in the viewer. Components only draw what it holds.
import { engineClient } from '../../engine/client';
import { errorSaid, toHostError } from '../../engine/errors';
import { olderHostKey } from '../../engine/versions';
import type { MessageRead, MessageSetup, MessageTable, MessageTables } from '../../wire/generated/commands';
import { pageHost } from '../../engine/host';
import { downloadOriginal } from '../../app/browser/browserMailFiles';
import { FolderBringIn } from './folderBringIn.svelte';
import { sendInBatches, type DroppedFile } from './dropBatches';

/** A filed message shown in the viewer: its part values as text, by part. */
export interface Viewed {
  setup: MessageTable;
  id: number;
  /** The record's version, which deleting it needs; null when the page cannot name it exactly. */
  version: number | null;
  parts: Partial<Record<keyof MessageTable['fields'], string>>;
  failure: unknown;
  opening: boolean;
  /** What the last opening of the original answered ("opened", or "downloaded" in a browser). */
  opened: 'opened' | 'downloaded' | null;
  /** The question whether to delete the message is open. */
  asking: boolean;
  deleting: boolean;
}

/** The screens that open the set-up dialog. */
export type SetupFrom = 'schema' | 'browse' | 'designer';

const empty: MessageTables = { tables: [], may_set_up: false, adoptable: [] };

export class MessagesStore {
  listed = $state.raw<MessageTables>(empty);
  loaded = $state(false);
  failure = $state.raw<unknown>(null);
  /** The computer sharing the database is too old to know message tables (its refusal of the listing says so). */
  olderHost = $state(false);
  /** The customers table whose set-up dialog is open. */
  settingUp = $state<string | null>(null);
  /** The folder being brought in, while its dialog is shown. */
  bringing = $state.raw<FolderBringIn | null>(null);
  viewed = $state.raw<Viewed | null>(null);
  /** Where the set-up dialog shown was opened from. */
  setupFrom: SetupFrom = 'schema';
  /** The set-up that finished last: its table, where it was opened from and the form that got a Messages panel. */
  made = $state.raw<{ table: string; from: SetupFrom; form: string | null; stamp: number; taken: boolean } | null>(null);

  async load(): Promise<void> {
    try {
      this.listed = await engineClient().call('list_message_tables');
      this.failure = null;
      this.olderHost = false;
    } catch (e) {
      this.listed = empty;
      this.failure = e;
      const error = toHostError(e).cause;
      this.olderHost = error.error === 'invalid' && errorSaid(error)?.key === olderHostKey;
    } finally {
      this.loaded = true;
    }
  }

  // One listing at a time serves every screen that asks before the first answer.
  #loading: Promise<void> | null = null;

  async ensure(): Promise<void> {
    if (this.loaded) return;
    this.#loading ??= this.load().finally(() => (this.#loading = null));
    await this.#loading;
  }

  forget(): void {
    this.listed = empty;
    this.loaded = false;
    this.olderHost = false;
    this.settingUp = null;
    this.made = null;
    this.bringing = null;
    this.viewed = null;
    this.filed = null;
    this.panelPlace = null;
  }

  get tables(): MessageTable[] {
    return this.listed.tables;
  }

  /** The set-up whose customers table this is. */
  ofCustomers(table: string): MessageTable | null {
    return this.listed.tables.find((m) => m.customers === table) ?? null;
  }

  /** The set-up whose message table this is. */
  ofMessages(table: string): MessageTable | null {
    return this.listed.tables.find((m) => m.table === table) ?? null;
  }

  /** The set-up whose join from `customers` this panel shows. */
  ofPanel(customers: string, relationship: string): MessageTable | null {
    return this.listed.tables.find((m) => m.customers === customers && m.relationship === relationship) ?? null;
  }

  adoptableFor(customers: string) {
    return (this.listed.adoptable ?? []).filter((a) => a.customers === customers);
  }

  /** Whether e-mail messages may be kept for the table: the person may set them up, and the table is no
   * customers table, no message table and no table that holds the addresses of one. */
  mayKeep(table: string, farOf: (relationship: string, from: string) => string | null): boolean {
    if (!this.listed.may_set_up || this.ofCustomers(table) || this.ofMessages(table)) return false;
    return !this.listed.tables.some((m) => m.addresses.some((a) => a.source === 'related' && farOf(a.relationship, m.customers) === table));
  }

  openSetUp(customers: string, from: SetupFrom = 'schema'): void {
    this.settingUp = customers;
    this.setupFrom = from;
  }

  /** The set-up that finished last, once, to the screen that opened it, within 10 seconds. */
  takeMade(from: SetupFrom, table: string): { form: string | null } | null {
    const made = this.made;
    if (!made || made.taken || made.from !== from || made.table !== table || Date.now() - made.stamp > 10_000) return null;
    this.made = { ...made, taken: true };
    return { form: made.form };
  }

  /** Closes the set-up dialog; a result says the set-up was made, and which form got the panel. */
  closeSetUp(result?: { form: string | null }): void {
    const table = this.settingUp;
    this.settingUp = null;
    if (result && table) this.made = { table, from: this.setupFrom, form: result.form, stamp: Date.now(), taken: false };
  }

  /** Sends the set-up; the answer is the listing that follows from it. */
  async setUp(setup: MessageSetup): Promise<void> {
    this.listed = await engineClient().call('set_up_messages', { setup });
    this.loaded = true;
  }

  /**
   * Files the files dropped on (or chosen for) a record: every message goes on that record. The answers
   * come back one per file, in file order; an engine error ends the filing with that error.
   */
  /**
   * What the last filing from a Messages panel did, kept by the panel's place (message table, table,
   * record, draft flag) rather than in the panel: a form that draws itself again while news arrives
   * makes a new panel, and that panel still says what the filing did until the record changes.
   */
  filed = $state.raw<{ place: string; reads: MessageRead[] | null; failure: unknown } | null>(null);
  /** The place the Messages panel last showed; a filing that ends after the record changed stays unsaid. */
  private panelPlace: string | null = null;

  /** A panel shows `place`: what a filing did at another place is forgotten. */
  showPanelAt(place: string): void {
    this.panelPlace = place;
    if (this.filed && this.filed.place !== place) this.filed = null;
  }

  startFiling(): void {
    this.filed = null;
  }

  endFiling(place: string, reads: MessageRead[] | null, failure: unknown = null): void {
    if (this.panelPlace === place) this.filed = { place, reads, failure };
  }

  addFiles(setup: MessageTable, record: number, files: readonly DroppedFile[]): Promise<MessageRead[]> {
    return sendInBatches(files, (batch) => engineClient().call('add_messages', { table: setup.table, files: batch, record }));
  }

  // A folder of mail files.

  get mayBringFolders(): boolean {
    return pageHost().mailFiles !== null;
  }

  /** The message table whose folder dialog is shown. */
  get folderFor(): MessageTable | null {
    return this.bringing?.setup ?? null;
  }

  /** Opens the folder dialog for a message table. */
  bringIn(setup: MessageTable): void {
    this.bringing?.close();
    this.bringing = new FolderBringIn(setup);
  }

  doneBringingIn(): void {
    this.bringing?.close();
    this.bringing = null;
  }

  // The viewer.

  view(setup: MessageTable, id: number, parts: Viewed['parts'], version: number | null = null): void {
    this.viewed = { setup, id, version, parts, failure: null, opening: false, opened: null, asking: false, deleting: false };
  }

  closeViewer(): void {
    this.viewed = null;
  }

  /** Opens the kept original with the system's program; a browser build saves it as a download. */
  async openOriginal(): Promise<void> {
    const shown = this.viewed;
    if (!shown) return;
    this.viewed = { ...shown, opening: true, opened: null, failure: null };
    try {
      const mail = pageHost().mailFiles;
      let opened: 'opened' | 'downloaded' = 'downloaded';
      if (mail) opened = (await mail.openOriginal(shown.setup.table, shown.id)) === 'downloaded' ? 'downloaded' : 'opened';
      else downloadOriginal(await engineClient().call('read_original', { table: shown.setup.table, id: shown.id }));
      if (this.viewed?.id === shown.id) this.viewed = { ...shown, opening: false, opened };
    } catch (failure) {
      if (this.viewed?.id === shown.id) this.viewed = { ...shown, opening: false, failure };
    }
  }

  askDelete(ask: boolean): void {
    if (this.viewed && !this.viewed.deleting) this.viewed = { ...this.viewed, asking: ask, failure: null };
  }

  /** Deletes the message shown from its table; true once it is gone, and the viewer closes. */
  async deleteViewed(): Promise<boolean> {
    const shown = this.viewed;
    if (!shown || shown.version === null || shown.deleting) return false;
    this.viewed = { ...shown, deleting: true, failure: null };
    try {
      await engineClient().commit(shown.setup.table, [{ edit: 'delete', id: shown.id, version: shown.version }]);
      if (this.viewed?.id === shown.id) this.viewed = null;
      // The panels and the message table's screen showing the table read it again.
      await pageHost().areas.panels.rereadAll();
      return true;
    } catch (failure) {
      if (this.viewed?.id === shown.id) this.viewed = { ...shown, asking: false, deleting: false, failure };
      return false;
    }
  }

  /** Hands the answer to the message to the person's mail program. */
  async reply(link: string): Promise<void> {
    const shown = this.viewed;
    if (!shown) return;
    try {
      await pageHost().linkOpener.openLink(link);
    } catch (failure) {
      if (this.viewed?.id === shown.id) this.viewed = { ...shown, failure };
    }
  }
}

export const messages = new MessagesStore();

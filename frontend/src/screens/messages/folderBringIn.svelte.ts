// Bringing in a folder of saved messages for one message table: the folder chosen, read in slices of 100
// to preview where each message goes, then imported the same way, with a stop between slices. Nothing is
// filed before Import: reading asks the engine where the messages would go and stores nothing.
import type { MessageRead, MessageTable } from '../../wire/generated/commands';
import { pageHost, type MessageFolderListing } from '../../engine/host';
import { relationships } from '../../app/relationships.svelte';
import { nearSideOf } from '../../app/relationshipSides';
import { schema } from '../../app/schema.svelte';
import { t } from '../../i18n';
import { namesInParts } from './setupDraft';

export type FolderPhase = 'start' | 'reading' | 'importing' | 'preview' | 'done';

/** Where the focus goes once the dialog has drawn a new phase. */
export type FolderFocus = 'choose' | 'close' | 'import' | 'result';

export class FolderBringIn {
  phase = $state<FolderPhase>('start');
  chosen = $state.raw<MessageFolderListing | null>(null);
  preview = $state.raw<MessageRead[]>([]);
  imported = $state.raw<MessageRead[]>([]);
  /** How many of the folder's files have been sent so far. */
  done = $state(0);
  problem = $state.raw<unknown>(null);
  /** The import ended on a stop before every file was sent. */
  stopped = $state(false);
  /** The names of the fields that join the customers table to its messages, for the lines about empty keys. */
  keyField = $state('');
  /** The element to focus, and a turn that moves with every request so the same target is focused again. */
  focus = $state.raw<{ on: FolderFocus; turn: number } | null>(null);
  #stop = false;
  #turn = 0;

  constructor(readonly setup: MessageTable) {}

  get count(): number {
    return this.chosen?.files.length ?? 0;
  }

  get running(): boolean {
    return this.phase === 'reading' || this.phase === 'importing';
  }

  #focus(on: FolderFocus): void {
    this.focus = { on, turn: ++this.#turn };
  }

  /** Works out the key field text; any failure leaves it empty. */
  async open(): Promise<void> {
    try {
      await relationships.ensure();
      const side = nearSideOf(relationships.all, this.setup.relationship, this.setup.customers);
      if (!side) return;
      const def = await schema.describe(this.setup.customers);
      this.keyField = side.fields
        .map((ident) =>
          ident === '_id' ? t('messages.names.recordNo', { table: def.display_name }) : (def.fields.find((f) => f.ident === ident)?.display_name ?? ident),
        )
        .join(', ');
    } catch {
      this.keyField = '';
    }
  }

  /** Shows the folder picker; a chosen folder is read at once. */
  async choose(): Promise<void> {
    const mail = pageHost().mailFiles;
    if (!mail || this.running) return;
    this.problem = null;
    let listing: MessageFolderListing | null;
    try {
      listing = await mail.chooseFolder();
    } catch (failure) {
      this.problem = failure;
      this.phase = 'start';
      return;
    }
    if (!listing) return;
    this.chosen = listing;
    await this.run(false);
  }

  /** Reads (or, with `file`, imports) the whole chosen folder, slice by slice, until done or stopped. */
  async run(file: boolean): Promise<void> {
    const mail = pageHost().mailFiles;
    const folder = this.chosen;
    if (!mail || !folder) return;
    this.#stop = false;
    this.stopped = false;
    this.problem = null;
    this.done = 0;
    this.phase = file ? 'importing' : 'reading';
    this.#focus('close');
    const count = folder.files.length;
    let results: MessageRead[] = [];
    let sent = 0;
    for (const names of namesInParts(folder.files.map((f) => f.name))) {
      if (this.#stop) break;
      try {
        results = [...results, ...(await mail.folderPart(this.setup.table, folder.folder, names, file))];
      } catch (failure) {
        this.problem = failure;
        break;
      }
      sent = Math.min(count, sent + names.length);
      this.done = sent;
    }
    if (file) {
      this.stopped = this.#stop && sent < count;
      this.imported = results;
      this.phase = 'done';
      this.#focus('result');
      await pageHost().areas.panels.rereadAll();
      return;
    }
    // A reading cancelled with the dialog ends there.
    if (this.#stop) return;
    this.preview = results;
    this.phase = 'preview';
    this.#focus(results.some((r) => !r.refused && r.goes_on.length > 0) ? 'import' : 'choose');
  }

  /** The Close button and Escape: an import is only stopped; anything else stops and closes. True when the dialog closes. */
  close(): boolean {
    this.#stop = true;
    return this.phase !== 'importing';
  }
}

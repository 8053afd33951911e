// The macros store: the macros of one table on the macros screen, the one being edited, and saving,
// renaming and deleting it; after a change the macros list store reads the table again.
import { engineClient } from '../../engine/client';
import { hostDroppedMacroKey, hostDroppedWebPageSteps } from '../../engine/olderComputers';
import { HostError, errorSaid, toHostError } from '../../engine/errors';
import type { Macro, MacroUsage, SavedMacro, Step } from '../../wire/generated/commands';
import type { TableDef } from '../../wire/protocol';
import { language } from '../../i18n';
import { messageOf } from '../../engine/said';
import { refreshPanelLists } from '../../app/designs/findsList.svelte';
import { macrosList as sharedList, type MacrosListStore } from '../../app/designs/macrosList.svelte';
import { savedMacrosIn, sortMacros } from '../../app/designs/macroNames';

const olderKeys = ['F1', 'F5', 'F7', 'F10'];

export class MacrosStore {
  table = $state.raw<TableDef | null>(null);
  #saved = $state.raw<SavedMacro[]>([]);
  macro = $state.raw<Macro | null>(null);
  openedAs = $state<string | null>(null);
  dirty = $state(false);
  busy = $state(false);
  error = $state.raw<HostError | null>(null);
  olderHostWebPage = $state(false);
  olderHostKey = $state(false);
  olderHostNewKey = $state<string | null>(null);
  olderHostApp = $state<string | null>(null);
  olderHostGrid = $state<string | null>(null);

  constructor(private readonly list: MacrosListStore = sharedList) {}

  get saved(): SavedMacro[] {
    return sortMacros(this.#saved, language.current);
  }

  async begin(table: TableDef): Promise<void> {
    this.table = table;
    this.macro = null;
    this.openedAs = null;
    this.error = null;
    this.dirty = false;
    await this.load();
  }

  async load(): Promise<void> {
    if (!this.table) return;
    try {
      this.#saved = savedMacrosIn(await engineClient().macros(this.table.ident));
    } catch (failure) {
      this.#saved = [];
      this.error = toHostError(failure);
    }
  }

  create(name: string): void {
    this.macro = { name, steps: [], key: null };
    this.openedAs = null;
    this.dirty = true;
    this.error = null;
  }

  open(saved: SavedMacro): void {
    const m = saved.macro;
    this.macro = { name: m.name, steps: Array.isArray(m.steps) ? [...m.steps] : [], key: typeof m.key === 'string' ? m.key : null };
    this.openedAs = m.name;
    this.olderHostKey = false;
    this.olderHostApp = null;
    this.olderHostGrid = null;
    this.dirty = false;
    this.error = null;
  }

  close(): void {
    this.macro = null;
    this.openedAs = null;
    this.dirty = false;
    this.error = null;
  }

  rename(name: string): void {
    if (!this.macro) return;
    this.macro = { ...this.macro, name };
    this.dirty = true;
  }

  setSteps(steps: Step[]): void {
    if (!this.macro) return;
    this.macro = { ...this.macro, steps };
    this.dirty = true;
    this.olderHostApp = null;
    this.olderHostGrid = null;
  }

  setKey(key: string | null): void {
    if (!this.macro) return;
    this.macro = { ...this.macro, key };
    this.dirty = true;
    this.olderHostNewKey = null;
  }

  async save(): Promise<boolean> {
    const table = this.table;
    const sent = this.macro;
    if (!table || !sent) return false;
    this.busy = true;
    this.error = null;
    this.olderHostNewKey = null;
    this.olderHostApp = null;
    this.olderHostGrid = null;
    try {
      const stored = await engineClient().saveMacro(table.ident, sent, this.openedAs);
      const storedSteps = Array.isArray(stored.steps) ? stored.steps : [];
      this.olderHostWebPage = hostDroppedWebPageSteps(sent.steps, storedSteps);
      this.olderHostKey = hostDroppedMacroKey(sent, stored);
      this.macro = { name: stored.name, steps: storedSteps, key: stored.key ?? null };
      this.openedAs = stored.name;
      this.dirty = false;
      await this.load();
      await this.list.load(table.ident);
      refreshPanelLists(table.ident);
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      if (errorSaid(error.cause)?.key === 'net.olderHost') {
        const grid = sent.steps.find((s) => s.step === 'show_form' && s.grid);
        const app = sent.steps.find((s) => s.step === 'open_table' && s.app);
        if (grid?.step === 'show_form') this.olderHostGrid = grid.grid ?? null;
        else if (sent.key && olderKeys.includes(sent.key)) this.olderHostNewKey = sent.key;
        else if (app?.step === 'open_table') this.olderHostApp = app.app ?? null;
        else this.error = error;
      } else this.error = error;
      return false;
    } finally {
      this.busy = false;
    }
  }

  async usage(name: string): Promise<MacroUsage | null> {
    if (!this.table) return null;
    try {
      return await engineClient().macroUsage(this.table.ident, name);
    } catch (failure) {
      this.error = toHostError(failure);
      return null;
    }
  }

  async remove(name: string): Promise<void> {
    const table = this.table;
    if (!table) return;
    this.busy = true;
    try {
      await engineClient().deleteMacro(table.ident, name);
      if (name === this.openedAs) this.close();
      await this.load();
      await this.list.load(table.ident);
      refreshPanelLists(table.ident);
    } catch (failure) {
      this.error = toHostError(failure);
    } finally {
      this.busy = false;
    }
  }

  /** The window changed database: nothing open, nothing held. */
  forget(): void {
    this.close();
    this.#saved = [];
    this.table = null;
  }
}

export const macros = new MacrosStore();

/** The open macro as the closing store asks about unsaved designs. */
export function macroDesigns(store: MacrosStore = macros) {
  return {
    unsaved(): { kind: 'macro'; name: string }[] {
      return store.macro && store.dirty ? [{ kind: 'macro', name: store.macro.name.trim() }] : [];
    },
    async save(): Promise<string | null> {
      if (!store.macro || !store.dirty) return null;
      if (await store.save()) return null;
      return messageOf(store.error ?? new Error('not saved'));
    },
    discard(): void {
      const name = store.openedAs;
      const saved = store.saved.find((s) => s.macro.name === name);
      store.close();
      if (saved) store.open(saved);
    },
  };
}

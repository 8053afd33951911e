// The form being designed: opening and closing it, and the saving, renaming and deleting of forms. Its
// items and their places are drawn in formDraft, their settings in formItemSettings.
import { engineClient } from '../../engine/client';
import { errorSaid, SaidError, toHostError } from '../../engine/errors';
import { olderHostKey } from '../../engine/versions';
import type { TableDef } from '../../wire/protocol';
import type { Form } from '../../wire/generated/commands';
import { formsList } from '../../app/designs/formsList.svelte';
import { refreshPanelLists } from '../../app/designs/findsList.svelte';
import { styles } from './styles.svelte';
import { clone, formWithFields, type CertificateHolder } from './formDraft.svelte';
import { FormItemSettings } from './formItemSettings.svelte';
import { formDropNotes, olderHostNeedsOf } from './olderHostForms';

export { fieldSize, formWithFields, newFieldItem, type CertificateHolder, type StyleSizes } from './formDraft.svelte';
export { formDropNotes, olderHostNeedsOf } from './olderHostForms';

/** The forms of the table shown, and the one being designed. */
export class FormsStore extends FormItemSettings {
  /**
   * Designs the form of a certificate report: a copy of its form named after the report. The name and the
   * form's macros stay as they are while it is designed; saving hands the form to `holder`.
   */
  beginCertificate(table: TableDef, report: { name: string; form: Form }, holder: CertificateHolder): void {
    this.table = table;
    this.form = { ...clone(report.form), name: report.name };
    this.openedAs = null;
    this.certificate = report.name;
    this.holder = holder;
    this.chosen = [];
    this.dirty = false;
    this.busy = false;
    this.error = null;
    this.widthStop = null;
  }

  /** The definition of the table shown, as a change made from the form's panels left it. */
  tableChanged(after: TableDef): void {
    if (this.table?.ident === after.ident) this.table = after;
  }

  /** Shows the forms of a table: nothing open, the saved list read again. */
  async begin(table: TableDef): Promise<void> {
    this.certificate = null;
    this.holder = null;
    this.table = table;
    this.form = null;
    this.openedAs = null;
    this.chosen = [];
    this.dirty = false;
    this.busy = false;
    this.error = null;
    this.widthStop = null;
    this.savedForms = [];
    await this.load();
  }

  async load(): Promise<void> {
    const table = this.table;
    if (!table) return;
    try {
      const list = await engineClient().forms(table.ident);
      if (this.table?.ident === table.ident) this.savedForms = list;
    } catch (failure) {
      this.savedForms = [];
      this.error = failure;
    }
  }

  /** A new, never saved form; a blank name starts nothing. */
  create(name: string, withFields = false): boolean {
    const trimmed = name.trim();
    if (trimmed === '') return false;
    this.form = withFields ? formWithFields(trimmed, this.fields) : formWithFields(trimmed, []);
    this.openedAs = null;
    this.chosen = [];
    this.dirty = true;
    this.error = null;
    this.widthStop = null;
    return true;
  }

  createFromFields(name: string): boolean {
    return this.create(name, true);
  }

  open(name: string): boolean {
    const found = this.saved.find((s) => s.form.name === name);
    if (!found) return false;
    this.form = clone(found.form);
    this.openedAs = found.form.name;
    this.chosen = [];
    this.dirty = false;
    this.error = null;
    this.widthStop = null;
    return true;
  }

  close(): void {
    this.certificate = null;
    this.holder = null;
    this.form = null;
    this.openedAs = null;
    this.chosen = [];
    this.dirty = false;
    this.widthStop = null;
    this.olderHostNeeds = [];
  }

  rename(name: string): void {
    if (!this.form || this.certificate !== null) return;
    this.form.name = name;
    this.changed();
  }

  setTrigger(which: 'when_opened' | 'when_new', macro: string | null): void {
    if (!this.form || this.certificate !== null) return;
    this.form[which] = macro && macro.trim() !== '' ? macro : null;
    this.changed();
  }

  /** Saves the open form under its stored name; the answer replaces it. False and `error` on a refusal. */
  async save(): Promise<boolean> {
    const table = this.table;
    const form = this.form;
    if (!table || !form || this.busy) return false;
    if (this.certificate !== null) return this.#saveCertificate(form);
    this.busy = true;
    this.error = null;
    this.olderHostNotes = [];
    this.olderHostNeeds = [];
    try {
      const sent = clone(form);
      const stored = await engineClient().saveForm(table.ident, sent, this.openedAs);
      this.olderHostNotes = formDropNotes(sent, stored);
      if (this.form === form) {
        this.form = stored;
        this.openedAs = stored.name;
        this.dirty = false;
        this.chosen = this.chosen.filter((i) => i < stored.items.length);
      }
      await Promise.all([this.load(), formsList.load(table.ident)]);
      refreshPanelLists(table.ident);
      return true;
    } catch (failure) {
      const error = toHostError(failure).cause;
      const needs = error.error === 'invalid' && errorSaid(error)?.key === olderHostKey ? olderHostNeedsOf(form) : [];
      if (needs.length > 0) this.olderHostNeeds = needs;
      else this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  async #saveCertificate(form: Form): Promise<boolean> {
    const holder = this.holder;
    this.busy = true;
    this.error = null;
    try {
      if (!holder) throw new SaidError('forms.certificateGone');
      await holder.take(clone(form));
      if (this.form === form) this.dirty = false;
      return true;
    } catch (failure) {
      this.error = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  async deleteForm(name: string): Promise<boolean> {
    const table = this.table;
    if (!table) return false;
    this.error = null;
    try {
      await engineClient().deleteForm(table.ident, name);
      if (this.openedAs === name) this.close();
      await Promise.all([this.load(), formsList.load(table.ident)]);
      refreshPanelLists(table.ident);
      return true;
    } catch (failure) {
      this.error = failure;
      return false;
    }
  }
}

/** The page's one form designer store; field sizes follow the database's named styles. */
export const forms = new FormsStore({ sizeOf: (name) => styles.byName.get(name)?.size_pt ?? null });

// The open form as the closing store asks about unsaved designs: named while it has changes, saved or let go.
import { messageOf } from '../../engine/said';
import { forms, type FormsStore } from './forms.svelte';

export function formDesigns(store: FormsStore = forms) {
  return {
    unsaved(): { kind: 'form'; name: string }[] {
      return store.form && store.dirty ? [{ kind: 'form', name: store.form.name }] : [];
    },
    /** Saves the form; null when it was saved, else the refusal as the person reads it. */
    async save(): Promise<string | null> {
      if (!store.form || !store.dirty) return null;
      return (await store.save()) ? null : messageOf(store.error);
    },
    /** Leaves the changes: the form goes back to how it was stored, or goes when it never was. */
    discard(): void {
      const name = store.openedAs;
      store.close();
      if (name !== null) store.open(name);
    },
  };
}

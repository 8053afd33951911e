// The open report as the closing store asks about unsaved designs, and as the side panel and Back open reports.
import { messageOf } from '../../engine/said';
import { reports, type ReportsStore } from './reports.svelte';

export function reportDesigns(store: ReportsStore = reports) {
  return {
    unsaved(): { kind: 'report'; name: string }[] {
      return store.report && store.dirty ? [{ kind: 'report', name: store.report.name }] : [];
    },
    /** Saves the report; null when it was saved, else the refusal as the person reads it. */
    async save(): Promise<string | null> {
      if (!store.report || !store.dirty) return null;
      return (await store.save()) ? null : messageOf(store.error);
    },
    /** Leaves the changes: the report goes back to how it was stored, or goes when it never was. */
    discard(): void {
      const name = store.openedAs;
      store.close();
      if (name !== null) store.openNamed(name);
    },
    openReportName: (): string | null => store.openedAs,
    /** Opens the saved report of that name, reading the list first when it is not there yet. */
    openReport(name: string): void {
      if (store.openNamed(name)) return;
      void store.load().then(() => store.openNamed(name));
    },
  };
}

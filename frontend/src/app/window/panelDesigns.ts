// What the side panel's design entries do and when each is current: finds shown on the grid,
// forms and grids opened on the table, macros, reports and saved queries.
import type { FindInput, SavedFind, SavedQuery, SavedReport, SortKey } from '../../wire/protocol';
import { navigation, type View } from './navigation.svelte';
import { pageHost, type GridPlace } from '../../engine/host';
import { closing } from './closing.svelte';

const recordScreens = ['table', 'preview'];

function freshPlace(table: string, find: FindInput | null, findName: string | null, sort: SortKey[] = []): GridPlace {
  return { table, find, findName, findSaid: null, relatedTo: null, sort, id: null, offset: 0, busy: false };
}

/** The form or grid the view shows when it shows that table's records, else none. */
function keptDesigns(table: string): { form: string | null; grid: string | null } {
  return navigation.currentTable === table ? { form: navigation.currentForm, grid: navigation.currentGrid } : { form: null, grid: null };
}

/** Leaves records of another table through the grid store (which asks about unsaved edits), then goes. */
function leavingOthers(table: string, going: () => void): void {
  const shown = pageHost().areas.grid.table();
  if (shown && shown !== table) pageHost().areas.grid.leaveThen(going, () => {});
  else going();
}

/** "All records": every record of the table, in the grid or form already in use when it is shown. */
export function showAllRecords(table: string): void {
  if (pageHost().areas.grid.table() === table && navigation.currentTable === table) {
    const place = pageHost().areas.grid.place();
    void pageHost().areas.grid.restore(freshPlace(table, null, null, place?.sort ?? []));
    if (!recordScreens.includes(navigation.view.screen)) {
      const { form, grid } = keptDesigns(table);
      navigation.openTable(table, form, grid);
    }
    return;
  }
  leavingOthers(table, () => navigation.openTable(table));
}

/** A saved find: its records of the table, in the grid or form already in use on that table. */
export function showSavedFind(table: string, saved: SavedFind): void {
  leavingOthers(table, () => {
    const { form, grid } = keptDesigns(table);
    void pageHost().areas.grid.restore(freshPlace(table, saved.find, saved.name));
    navigation.openTable(table, form, grid);
  });
}

/** A saved report on the reports screen; unsaved changes to another open report are settled first. */
export function openSavedReport(saved: SavedReport): void {
  const going = () => {
    pageHost().areas.designs.openReport(saved.report.name);
    navigation.show({ screen: 'reports', table: saved.report.table });
  };
  if (pageHost().areas.designs.openReportName() === saved.report.name) going();
  else closing.designsThen(going, () => {}, 'report');
}

export function openSavedQuery(saved: SavedQuery): void {
  navigation.show({ screen: 'query', table: saved.query.table, query: saved.name });
}

export function openSavedMacro(table: string, name: string): void {
  navigation.show({ screen: 'macros', table, macro: name });
}

function showsRecordsOf(view: View, table: string, screens: string[]): boolean {
  return screens.includes(view.screen) && view.table === table;
}

/** Whether the grid holds the table with records chosen by a find. */
function findShown(table: string): string | null | undefined {
  const place = pageHost().areas.grid.place();
  if (!place || place.table !== table || place.find === null || place.find === undefined) return undefined;
  return place.findName;
}

export const isCurrent = {
  allRecords: (view: View, table: string) => showsRecordsOf(view, table, ['table', 'preview', 'query']) && findShown(table) === undefined,
  find: (view: View, table: string, name: string) => showsRecordsOf(view, table, recordScreens) && findShown(table) === name,
  form: (view: View, table: string, name: string) => showsRecordsOf(view, table, ['table']) && view.form === name,
  grid: (view: View, table: string, name: string) => showsRecordsOf(view, table, ['table']) && !view.form && view.grid === name,
  macro: (view: View, name: string | null) => view.screen === 'macros' && (view.macro ?? null) === name,
  report: (view: View, name: string | null) => view.screen === 'reports' && pageHost().areas.designs.openReportName() === name,
  query: (view: View, name: string) => view.screen === 'query' && view.query === name,
};

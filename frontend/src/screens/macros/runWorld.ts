// What the step runner acts on: the record and view in front of the person. The page's own stores give it
// (gridWorld.ts); tests give small stand-ins.
import type { FieldType, TableDef, Value } from '../../wire/protocol';
import type { SavedForm } from '../../wire/generated/commands';
import type { SavedMacro } from '../../wire/generated/commands';
import type { CurrentRecord } from './stepFormula';
import type { Translate } from '../../i18n';

export interface RunWorld {
  /** The grid's table at this moment, or null. */
  table(): string | null;
  def(): TableDef | null;
  current(): CurrentRecord;
  /** The current record's values as the grid shows them (unsaved changes, a draft's values or defaults). */
  values(): Record<string, Value>;
  /** The fields of the current row changed and not saved. */
  changed(): ReadonlySet<string>;
  /** Any record at all, saved or a draft. */
  anyRecord(): boolean;
  /** Types a value into the current record as the person would. */
  type(ident: string, value: Value): void;
  isDeleting(): boolean;
  markDelete(): void;
  dirty(): boolean;
  /** Saves every unsaved change; true when saved, false when the person said no; a failure throws. */
  save(): Promise<boolean>;
  /** Starts a new record holding those values. */
  addDraft(values: Record<string, Value>): void;
  /** Waits until the screen has taken a value typed into the cell being edited. */
  settleEdits(): Promise<boolean>;

  /** The table's variables with their values in this window, read once. */
  variables(table: string): Promise<{ ident: string; name: string; field_type: FieldType; value: Value }[]>;
  setVariable(table: string, ident: string, value: Value): void;

  /** The table's macros, as held or read again. */
  macros(table: string, reread: boolean): Promise<SavedMacro[]>;
  /** The table's forms, as held or read again. */
  forms(table: string, reread: boolean): Promise<SavedForm[]>;
  /** The form the table screen shows, or null for a grid. */
  shownForm(): string | null;
  /** The name a table is shown by. */
  tableName(ident: string): string;

  /** The link handed to the system opener; a refusal throws in its own words. */
  openLink(url: string): Promise<void>;
  /** The extra link kinds the person added. */
  linkKinds(): string[];

  /** The steps that move the view or leave the form. */
  view: ViewSteps;
}

/** How far the view steps go: each finishes or throws a stop. */
export interface ViewSteps {
  showForm(table: string, form: string | null, grid: string | null): Promise<void>;
  goTo(which: 'first' | 'previous' | 'next' | 'last'): Promise<boolean>;
  runFind(table: string, name: string): Promise<boolean>;
  showAll(): Promise<void>;
  sortBy(field: string, descending: boolean): Promise<void>;
  findAgain(table: string): boolean;
  openSummary(name: string): Promise<boolean>;
  openTable(table: string, form: string | null, find: string | null, app: string | null): Promise<'shown' | 'gone' | 'noFind' | 'noForm' | 'stayed'>;
  exportRecords(): Promise<'done' | 'nothing'>;
  /** Report steps: preview, print, and a web page; stops with a clear message when the page has no preview. */
  report(kind: 'preview' | 'print' | 'webPage', name: string, path: string | null, t: Translate): Promise<void>;
  /** Shows the records related to the record on screen; the table shown. */
  showRelated(relationship: string, form: string | null, t: Translate): Promise<string>;
  /** Sets a field by a formula on every record found, asking first with the count; stops with a note or problem. */
  fill(field: string, formula: string, label: string, t: Translate): Promise<void>;
  /** The caller may update records of the grid's table. */
  mayUpdate(): boolean;
  /** Drops the grid's offer to put deleted records back. */
  dismissUndo(): void;
  /** Registers a loop with the grid; the function given is called when the grid is asked to move elsewhere. */
  beginRun(leave: () => void): () => void;
  /** Waits until the records shown have been read. */
  settled(): Promise<void>;
  /** The current record's values as read, without the changes typed since. */
  readValues(): Record<string, Value>;
  /** The record's version as read now, or null when it is not there. */
  version(id: number): number | null;
  /** Drops the current record's unsaved changes. */
  letGo(): void;
  /** The run key's find and sort. */
  findAndSort(): unknown;
  /** The ids of the records found, in the grid's order, for a loop over them. */
  foundIds(): Promise<number[]>;
  /** Shows one record alone for a loop; false when it is gone. */
  visit(id: number): Promise<boolean>;
  /** The grid's failure of the last read, or null. */
  gridError(): unknown;
  endVisits(id: number | null): Promise<void>;
}

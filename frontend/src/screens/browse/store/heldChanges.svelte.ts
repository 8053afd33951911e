// The person's unsaved changes to the table shown, as the session holds them (typed values, deletions, new
// records, the order they were made in), what the grid asks of them, and the locks on their records.
import type { FieldDef, Value } from '../../../wire/protocol';
import { schema } from '../../../app/schema.svelte';
import { clockDefaults } from '../../../values/defaults';
import { RecordLeases } from '../../../app/recordLeases';
import { panels } from '../../../app/panels.svelte';
import { FormulaUses } from './formulaUses';
import { TypingStarts } from './typingStarts';
import type { Draft, EditSite, Pending } from './editTypes';

export const nothing: Value = { type: 'null' };

export class HeldChanges {
  pending = $state<Record<number, Pending>>({});
  deleting = $state<Record<number, number>>({});
  drafts = $state<Draft[]>([]);
  stale = $state<number[]>([]);
  lockedBy = $state<Record<number, string>>({});

  // Which of the maps by record id hold anything. Drawing reads them for every record in view, and a map read
  // by an id it lacks keeps a signal for that id from then on; asking these first means that scrolling past a
  // million records nobody touched leaves nothing behind.
  readonly marked = $derived({
    pending: Object.keys(this.pending).length > 0,
    deleting: Object.keys(this.deleting).length > 0,
    lockedBy: Object.keys(this.lockedBy).length > 0,
  });

  protected leases = new RecordLeases((table, id, holder) => this.lockLost(table, id, holder));
  /** Where typing into fields of stored records began, for the version a typed value goes onto. */
  protected readonly typing = new TypingStarts();
  /** The unsaved cell changes in the order they were made, each with the value it replaced, for Ctrl+Z. */
  protected made: { record: number | string; ident: string; before: Value | undefined }[] = [];
  private formulas = new FormulaUses();

  constructor(protected readonly site: EditSite) {}

  /** The changes of this table alone, without the rows typed into related-record panels. */
  get ownChangeCount(): number {
    return Object.keys(this.pending).length + Object.keys(this.deleting).length + this.drafts.length;
  }
  get changeCount(): number {
    return this.ownChangeCount + panels.count;
  }
  get dirty(): boolean {
    return this.changeCount > 0;
  }
  get heldTables(): string[] {
    const names: string[] = [];
    const table = this.site.table;
    if (this.ownChangeCount > 0 && table) names.push(this.site.def?.display_name ?? schema.displayName(table));
    for (const row of panels.unsent) {
      const name = schema.displayName(row.far);
      if (!names.includes(name)) names.push(name);
    }
    return names;
  }

  /** The ids of the records whose locks the session holds in the table shown (a copy). */
  get held(): number[] {
    return this.site.table ? this.leases.idsIn(this.site.table) : [];
  }

  holds(table: string, id: number): boolean {
    return this.leases.has(table, id);
  }

  /** The records marked for deleting in the unsaved changes. */
  get deletingCount(): number {
    return Object.keys(this.deleting).length;
  }

  /** The person's value for a field of a record, or undefined when they typed none. */
  typed(id: number | null, ident: string): Value | undefined {
    return id === null || !this.marked.pending ? undefined : this.pending[id]?.values[ident];
  }

  isChanged(id: number, ident: string): boolean {
    return this.marked.pending && this.pending[id]?.values[ident] !== undefined;
  }

  isChanging(id: number): boolean {
    return this.marked.pending && this.pending[id] !== undefined;
  }

  isDeleting(id: number): boolean {
    return this.marked.deleting && this.deleting[id] !== undefined;
  }

  isLocked(id: number): boolean {
    return this.marked.lockedBy && this.lockedBy[id] !== undefined;
  }

  /** Whether a row holds a change the page must keep; null while nothing is changed, so no row need be asked. */
  changeHolder(): ((id: number) => boolean) | null {
    if (!(this.marked.pending || this.marked.deleting || this.stale.length > 0)) return null;
    return (id) => this.isChanging(id) || this.isDeleting(id) || this.stale.includes(id);
  }

  /** A calculated field moves with these values when its formula reads one of them. */
  movesWith(ident: string, values: Record<string, Value>): boolean {
    return this.formulas.movesWith(this.site.def, ident, values);
  }

  /** The field's value changes with the record's unsaved change, directly or through its formula. */
  movedBy(id: number, ident: string): boolean {
    if (this.isChanged(id, ident)) return true;
    const entry = this.isChanging(id) ? this.pending[id] : undefined;
    return entry !== undefined && this.movesWith(ident, entry.values);
  }

  /** The value a draft's cell shows: its own, else the field's starting value when it was made. */
  draftCell(draft: Draft, field: FieldDef): Value {
    return draft.values[field.ident] ?? clockDefaults([field], new Date(draft.made)).get(field.ident) ?? startingValue(field) ?? nothing;
  }

  // Locks.

  protected takeLock(id: number): void {
    if (this.site.table) this.leases.take(this.site.table, id);
  }

  private lockLost(table: string, id: number, holder: string): void {
    if (table !== this.site.table) return;
    this.lockedBy[id] = holder;
    if (!this.site.running) {
      delete this.pending[id];
      delete this.deleting[id];
    }
  }

  protected release(id: number): void {
    if (this.site.table) this.leases.release(this.site.table, id);
  }

  protected releaseAll(): void {
    this.leases.releaseAll();
  }

  /** Lets go of a record's lock when it holds no change and no field of it is being typed in. */
  protected letGoWhenUnchanged(id: number): void {
    if (this.pending[id] !== undefined || this.deleting[id] !== undefined) return;
    if (this.typing.anyIn(id)) return;
    this.release(id);
  }

  /** Starts another round of reading: what the locks said of other holders is asked again. */
  forgetLockHolders(): void {
    this.lockedBy = {};
  }

  /** Somebody else's lock on a record is gone. */
  freed(id: number): void {
    delete this.lockedBy[id];
  }

  /** Drops the unsaved changes and what the locks said, keeping the locks themselves. */
  protected clear(): void {
    this.made = [];
    this.lockedBy = {};
    this.pending = {};
    this.deleting = {};
    this.drafts = [];
    this.stale = [];
  }
}

function startingValue(field: FieldDef): Value | null {
  const d = field.default_value;
  return d && d.default === 'value' ? d.value : null;
}

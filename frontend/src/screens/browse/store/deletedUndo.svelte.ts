// Putting deleted records back: the offer after a delete was saved (or made elsewhere), the reasons one is not
// offered (too many records, or the table's design changed in a field they held), and the putting back itself.
import type { TableDef } from '../../../wire/protocol';
import { engineClient } from '../../../engine/client';
import { HostError, toHostError } from '../../../engine/errors';
import { schema } from '../../../app/schema.svelte';
import { panels } from '../../../app/panels.svelte';
import { RecordEditing } from './recordEditing.svelte';

/** How many deleted records the engine keeps for putting back, the most recent first. */
export const keptForUndo = 500;

/** Each stored field's type, by ident, as written: what a deleted record held. */
type StoredShape = Record<string, string>;

function storedShape(def: TableDef | null | undefined): StoredShape | undefined {
  if (!def) return undefined;
  const shape: StoredShape = {};
  for (const f of def.fields) if (!f.calculated && !f.summarises) shape[f.ident] = JSON.stringify(f.field_type);
  return shape;
}

export class DeletedUndo extends RecordEditing {
  /** A save or a putting back is under way: one keeps the other out. */
  saving = $state(false);
  undoable = $state.raw<{ ids: number[]; table?: string } | null>(null);
  // The design of the offer's table as its deleted records held it: each stored field's type.
  private undoShape: StoredShape | undefined;
  /**
   * Why Undo is not offered for the last delete: it took more records than the engine keeps for putting back, or
   * the design of the table changed since in a field those records held (in the designer or at another desk).
   */
  undoGone = $state.raw<{ key: 'grid.undoTooMany'; count: number } | { key: 'grid.undoDesignChanged'; table: string } | null>(null);
  restored = $state(0);
  undoError = $state.raw<HostError | null>(null);
  /** The records this window's own saves changed, so the news of them is not told as somebody else's. */
  readonly ownChanges = new Set<number>();

  offerUndo(table: string, ids: number[]): void {
    this.restored = 0;
    this.undoError = null;
    this.undoGone = null;
    this.undoShape = storedShape(schema.definitions[table]);
    this.undoable = { ids, table };
  }

  // The engine keeps only the records deleted last for putting back: a larger delete is told so instead of offered.
  protected offerOwnUndo(deleted: number[]): void {
    this.undoGone = deleted.length > keptForUndo ? { key: 'grid.undoTooMany', count: deleted.length } : null;
    this.undoShape = storedShape(this.site.def);
    this.undoable = deleted.length && deleted.length <= keptForUndo ? { ids: deleted } : null;
  }

  /**
   * Forgets the offer, saying why, when the design of its table changed in a field the deleted records held (a
   * type changed, a field gone); a field added or renamed leaves it standing. Answers whether the offer stands.
   */
  checkUndo(def: TableDef): boolean {
    const offer = this.undoable;
    const held = this.undoShape;
    if (!offer || !held || def.ident !== (offer.table ?? this.site.table)) return true;
    const now = storedShape(def);
    if (now && Object.entries(held).every(([ident, type]) => now[ident] === type)) return true;
    this.undoable = null;
    this.restored = 0;
    this.undoError = null;
    this.undoGone = { key: 'grid.undoDesignChanged', table: def.display_name };
    return false;
  }

  dismissUndo(): void {
    this.undoable = null;
    this.restored = 0;
    this.undoError = null;
    this.undoGone = null;
  }

  /** Forgets the offer to put records back and what the last one did (another table or find is shown). */
  forgetUndo(): void {
    this.undoable = null;
    this.restored = 0;
    this.undoGone = null;
  }

  async undo(): Promise<boolean> {
    const offer = this.undoable;
    const shown = this.site.table;
    if (!shown || !offer || this.saving) return false;
    this.saving = true;
    this.undoError = null;
    try {
      const table = offer.table ?? shown;
      // A change of the design not yet heard of (at another desk a moment ago) is found before the records go back.
      if (this.undoShape && !this.checkUndo(await schema.describe(table, true))) return false;
      await engineClient().restoreDeleted(table, offer.ids);
      this.undoable = null;
      if (table === this.site.table) {
        for (const id of offer.ids) this.ownChanges.add(id);
        await this.site.read();
      } else {
        panels.putBack(table, offer.ids);
        await this.site.refreshKeepingEdits();
      }
      this.restored = offer.ids.length;
      return true;
    } catch (failure) {
      const error = toHostError(failure);
      this.undoError = error;
      if (error.kind === 'not_found') this.undoable = null;
      return false;
    } finally {
      this.saving = false;
    }
  }
}

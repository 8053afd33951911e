// Where the grid's sheet stands: how far it is scrolled and how tall its view is, which rows its slots draw, the
// one cell drawn in full, and moving the focus to a cell. The grid keeps it for as long as it shows a table, so
// that the sheet finds it as it left it when it comes back (after the form, say).
import { focusQuietly } from '../../../ui/focus';
import type { FieldDef } from '../../../wire/protocol';
import type { Wake } from '../cells/cellFace';
import type { CellPlace } from './gridMoves';
import { keepBeyondView, keepSlotsByKey, rowWindow, rowsBySlot, scrollFor, slotCount, vacant, type SlotRows } from '../store/rowWindow';

export const rowHeight = 32;
// Rows drawn beyond each edge of the view: enough for a wheel step to land on drawn rows, few enough that a long
// jump refills little more than the view.
export const overscan = 3;

/** The cell drawn in full, with its editors, and what woke it while that is still to be done. */
export interface LiveCell {
  slot: number;
  /** The record (or new record) it was woken for, named as `keyAt` names it. */
  key: string;
  field: string;
  wake: Wake | null;
}

export class SheetView {
  sheet = $state<HTMLDivElement | null>(null);
  scrollTop = $state(0);
  viewport = $state(480);
  sheetWidth = $state(0);
  // A sheet flung far from the rows it drew refills every slot anyway, so it draws only the rows in view until the
  // scroll settles: the rows beyond the edges would be refilled on every frame of the fling for nobody to see.
  edgeRows = $state(overscan);
  // The one cell drawn in full, with its editors: the last one somebody opened or whose link they followed. Every
  // other drawn cell is a plain face, which is all a refill while scrolling has to fill in.
  // It keeps the record it was woken for: what woke it (an editor to open) is done only while its slot draws that
  // record, and follows the record to the slot it moves to, so that typing never opens on a record nobody chose.
  live = $state<LiveCell | null>(null);
  /** The widths the columns without one of their own were fitted to, and what they were fitted for. */
  fitted = $state<Record<string, number>>({});
  fittedFor = '';

  readonly win = $derived.by(() => rowWindow({ scrollTop: this.scrollTop, viewport: this.viewport, rowHeight, count: this.count(), overscan: this.edgeRows }));
  // Drawn rows keep their elements while the sheet scrolls: each slot is refilled with the row now in it. A slot
  // belongs to the record it draws for as long as that record is drawn, wherever records arriving or leaving above
  // move it, so its cells (an open editor among them) never show another record; a row newly drawn takes a slot
  // let go of. A change of the number of slots starts them afresh, and the cell being typed in would be refilled
  // with another record. The bar of unsaved changes comes and goes with every new record and every save, and
  // squeezes the view as it does: the number of slots follows the tallest view the sheet has had, never a
  // shorter one.
  private tallestView = 0;
  readonly slots = $derived.by(() => {
    this.tallestView = Math.max(this.tallestView, this.viewport);
    return slotCount(this.tallestView, rowHeight, overscan);
  });
  private lastPlaced: number[] = [];
  private lastKeys: string[] = [];
  readonly placed = $derived.by((): SlotRows => {
    const name = (row: number) => this.keyOf(row);
    const base = rowsBySlot(this.win, this.slots, this.count());
    const rows = keepSlotsByKey(base, base.map(name), this.lastKeys, this.lastPlaced);
    const out = this.edgeRows === overscan ? { rows, hidden: null } : keepBeyondView(rows, this.lastPlaced, this.win);
    this.lastPlaced = out.rows;
    this.lastKeys = out.rows.map(name);
    return out;
  });
  readonly drawn = $derived.by(() => this.placed.rows);
  readonly firstDrawn = $derived.by(() => {
    const rows = this.drawn.filter((row) => row !== vacant);
    return this.placed.hidden ? this.win.first : rows.length ? Math.min(...rows) : 0;
  });
  /** How many slots draw a row: on a short sheet a slot whose record left stays vacant until another takes it. */
  readonly filled = $derived.by(() => this.drawn.reduce((n, row) => (row === vacant ? n : n + 1), 0));

  private focusTurn = 0;
  // Set once the grid that keeps the view is gone: its rows and records no longer follow the store, and a wait for
  // a cell that went on reading them would act on what they were when it went.
  private closed = false;

  /**
   * `count`: the rows of the sheet, new records included; `fields`: its columns in their order; `keyAt`: the record
   * a row shows, one name for a stored record and another for a new one, or null while it is not read.
   */
  constructor(
    private readonly count: () => number,
    private readonly fields: () => FieldDef[],
    readonly keyAt: (row: number) => string | null = () => null,
  ) {}

  /** The name of the record a row shows, its place standing in while it is not read; a vacant slot names none. */
  keyOf(row: number): string {
    if (row === vacant) return '';
    return this.keyAt(row) ?? `@${row}`;
  }

  // Drawing another cell in full takes the full one away; an editor whose text cannot be read keeps its place (and
  // the focus), so that what was typed is neither lost nor left behind unseen.
  wakeCell(slot: number, row: number, field: string, wake: Wake): void {
    const invalid = this.sheet?.querySelector<HTMLElement>('[data-invalid]');
    if (invalid) invalid.focus();
    else this.live = { slot, key: this.keyOf(row), field, wake };
  }

  /** The face of a drawn cell: its button, or the text of a cell that takes no typing. */
  faceAt(to: CellPlace): { face: HTMLElement; slot: number } | null {
    const sheet = this.sheet;
    const slot = this.drawn.indexOf(to.row);
    if (!sheet || slot < 0 || this.placed.hidden?.[slot]) return null;
    const row = sheet.querySelector(`[role="row"][aria-rowindex="${to.row + 2}"]:not([aria-hidden="true"])`);
    const cell = row?.querySelectorAll('[role="gridcell"]')[to.column + 1];
    // A row whose record is still being read is not ready to be moved onto.
    if (!cell || cell.closest('.invisible')) return null;
    const face = cell.querySelector<HTMLElement>('[data-cell-face]');
    return face ? { face, slot } : null;
  }

  /** Ends every wait for a cell, and any asked for later: the grid that keeps the view is gone. */
  close(): void {
    this.closed = true;
    this.focusTurn++;
  }

  /** Whether a face stands wholly in the sheet's view, below its heading row. */
  inView(face: HTMLElement): boolean {
    const sheet = this.sheet;
    if (!sheet) return false;
    const box = face.getBoundingClientRect();
    const view = sheet.getBoundingClientRect();
    const heading = sheet.querySelector('[role="row"][aria-rowindex="1"]')?.getBoundingClientRect().bottom ?? view.top;
    return box.top >= heading - 1 && box.bottom <= view.bottom + 1;
  }

  /** The drawn row that shows the record of that id, if one does. */
  drawnRowOf(id: number, idAt: (row: number) => number | null): number | undefined {
    return this.drawn.find((index) => index !== vacant && idAt(index) === id);
  }

  /**
   * Brings a cell into view and gives it the focus as the page (so its editor stays closed), or opens its editor.
   * The rows drawn and the records read follow the scroll a frame or more later, so it waits for the cell, a
   * bounded number of frames. The view may change size meanwhile (the bar of unsaved changes comes with the first
   * change), and over a squeezed sheet a scroll worked out for the old size misses rows at the end: while the
   * cell is not drawn, the scroll is worked out again for the view as it is now.
   */
  async focusCell(place: CellPlace | (() => CellPlace | null), wake: Wake | null = null, frameLimit = 120): Promise<void> {
    // Only the last move asked for goes on: the way back to the cell of a record just saved must not land after
    // the new record's cell has taken the focus, and take it away to the saved record.
    if (this.closed) return;
    const turn = ++this.focusTurn;
    let scrolled = false;
    for (let frames = 0; frames < frameLimit && turn === this.focusTurn; frames++) {
      // A place given as a question is asked again each frame: the row of a new record moves down when records
      // read meanwhile come before it.
      const to = typeof place === 'function' ? place() : place;
      if (!to) return;
      const found = this.faceAt(to);
      if (found && (scrolled || this.inView(found.face))) {
        const field = this.fields()[to.column];
        if (wake && field) this.wakeCell(found.slot, to.row, field.ident, wake);
        else focusQuietly(found.face);
        return;
      }
      const sheet = this.sheet;
      if (sheet && (!scrolled || !found)) {
        // A row out of the view comes to its top when moving up, to its foot when moving down; a row in view whose
        // record is still being read is waited for where it is.
        const { viewport } = this;
        const count = this.count();
        const shownRows = Math.max(1, Math.floor(viewport / rowHeight));
        const view = rowWindow({ scrollTop: sheet.scrollTop, viewport, rowHeight, count, overscan: 0 });
        const top = to.row < view.first ? to.row : to.row >= view.first + shownRows ? to.row - shownRows + 1 : null;
        if (top !== null) sheet.scrollTop = scrollFor(top, { viewport, rowHeight, count });
        scrolled = true;
      }
      await new Promise((done) => requestAnimationFrame(done));
    }
  }
}

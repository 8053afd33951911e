// The form being designed as it is drawn: its items, the chosen ones, and their places on the sheet.
import type { FieldDef, TableDef } from '../../wire/protocol';
import type { Form, Item, LabelAt, Rect, SavedForm } from '../../wire/generated/commands';
import {
  align as alignRects,
  clampRect,
  firstFreeRow,
  groupMove,
  makeSame as sameRects,
  narrowest as narrowestOf,
  newFormWidth,
  overlaps,
  readingOrder,
  setWidth as widthFor,
  sheetHeight,
  spaceEvenly as spreadRects,
  type Alignment,
  type Along,
  type Measure,
  type Sameness,
  type WidthStop,
  roughMeasure,
} from './geometry';
import { sortForms } from '../../app/designs/formsList.svelte';

export type FieldItem = Extract<Item, { item: 'field' }>;
export type TextItem = Extract<Item, { item: 'text' }>;

export const clone = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

/** The default size of a new field item, by its field's kind. */
export function fieldSize(field: Pick<FieldDef, 'field_type'> | undefined): { w: number; h: number } {
  return field?.field_type.kind === 'memo' ? { w: 60, h: 18 } : { w: 30, h: 7 };
}

export function newFieldItem(field: string, at: Rect): FieldItem {
  return { item: 'field', field, at, label: null, label_at: 'above', style_name: null, via: null, read_only: false, label_width: 'fit' };
}

/** A form with every field of the table, one under the other, in display order. */
export function formWithFields(name: string, fields: readonly FieldDef[]): Form {
  const items: Item[] = [];
  let y = 2;
  for (const field of fields) {
    const { w, h } = fieldSize(field);
    items.push(newFieldItem(field.ident, { x: 3, y, w, h }));
    y += h + 1;
  }
  return { name, width: newFormWidth, items, when_opened: null, when_new: null };
}

export interface StyleSizes {
  /** The size in points of a named style, or null when no style of that name is known. */
  sizeOf(name: string): number | null;
}

/** Where the form of a certificate goes when it is saved: the report being edited takes it, or says why not. */
export interface CertificateHolder {
  /** Puts the form into the certificate's layout (and saves a report opened from the saved ones); a refusal throws. */
  take(form: Form): Promise<void>;
}

/** The form being designed and its items' places; the settings of the items and the saving are built on it. */
export class FormDraft {
  table = $state.raw<TableDef | null>(null);
  /** The name of the certificate report whose form is designed, or null for a form of the table. */
  certificate = $state<string | null>(null);
  protected holder: CertificateHolder | null = null;
  protected savedForms = $state.raw<SavedForm[]>([]);
  form = $state<Form | null>(null);
  openedAs = $state<string | null>(null);
  chosen = $state<number[]>([]);
  dirty = $state(false);
  busy = $state(false);
  error = $state<unknown>(null);
  /** Catalogue keys of what the host dropped from the last save: it runs an older Velkora. */
  olderHostNotes = $state<string[]>([]);
  /** Catalogue keys of what an older host refused to keep when the last save was refused. */
  olderHostNeeds = $state<string[]>([]);
  /** Why the last width asked for was not given, and the item that stopped it. */
  widthStop = $state.raw<WidthStop | null>(null);
  protected styleSizes: StyleSizes;
  protected measureText: Measure;

  constructor(styles: StyleSizes = { sizeOf: () => null }, measure: Measure = roughMeasure) {
    this.styleSizes = styles;
    this.measureText = measure;
  }

  /** The table's saved forms, sorted in the page language (again whenever it changes). */
  get saved(): SavedForm[] {
    return sortForms(this.savedForms);
  }

  get items(): Item[] {
    return this.form?.items ?? [];
  }
  get fields(): FieldDef[] {
    return this.table?.fields ?? [];
  }
  get width(): number {
    return this.form?.width ?? newFormWidth;
  }
  get narrowest(): number {
    return narrowestOf(this.items.map((i) => i.at));
  }
  get height(): number {
    return sheetHeight(this.items);
  }
  get selected(): number | null {
    return this.chosen.length === 1 ? this.chosen[0]! : null;
  }
  get current(): Item | null {
    const i = this.selected;
    return i === null ? null : (this.items[i] ?? null);
  }
  get several(): Item[] {
    return this.chosen.length >= 2 ? this.chosen.map((i) => this.items[i]!).filter(Boolean) : [];
  }
  get unplaced(): FieldDef[] {
    const on = new Set(this.items.flatMap((i) => (i.item === 'field' && !i.via ? [i.field] : [])));
    return this.fields.filter((f) => !on.has(f.ident));
  }

  protected changed(): void {
    this.dirty = true;
  }

  protected add(item: Item, at: { x: number; y: number } | null): number {
    const form = this.form;
    if (!form) return -1;
    const x = at ? at.x : item.item === 'box' ? 2 : 3;
    const y = at ? at.y : firstFreeRow(form.items);
    item.at = clampRect({ ...item.at, x, y }, form.width);
    form.items.push(item);
    this.chosen = [form.items.length - 1];
    this.changed();
    return form.items.length - 1;
  }

  addField(ident: string, at: { x: number; y: number } | null = null): number {
    const { w, h } = fieldSize(this.fields.find((f) => f.ident === ident));
    return this.add(newFieldItem(ident, { x: 0, y: 0, w, h }), at);
  }

  /** A field of a related table, read through the relationship; `several` when it reaches several records. */
  addRelatedField(relationship: string, field: FieldDef, several: boolean, at: { x: number; y: number } | null = null): number {
    const item = newFieldItem(field.ident, { x: 0, y: 0, ...fieldSize(field) });
    item.via = relationship;
    if (several) item.several = true;
    return this.add(item, at);
  }

  /** A variable's box: a text item sized as a field of the variable's type. */
  addVariable(ident: string, fieldType: FieldDef['field_type'], at: { x: number; y: number } | null = null): number {
    const variable = { ident, label: null, label_at: 'above' as const, label_width: 'fit' as const };
    const size = fieldSize({ field_type: fieldType });
    return this.add({ item: 'text', text: '', at: { x: 0, y: 0, ...size }, style: 'normal', style_name: null, variable }, at);
  }

  /**
   * A variable box's label and its place. A blank label becomes none, so the variable's name shows in its
   * place; the box itself keeps its size.
   */
  setVariableBox(index: number, change: { label?: string | null; label_at?: LabelAt }): void {
    const item = this.items[index];
    if (item?.item !== 'text' || !item.variable) return;
    const box = item.variable;
    if (change.label !== undefined) box.label = change.label === null || change.label.trim() === '' ? null : change.label;
    if (change.label_at !== undefined) {
      box.label_at = change.label_at;
      if (change.label_at === 'left') box.label_width = 'fit';
    }
    this.changed();
  }

  addText(words: string, at: { x: number; y: number } | null = null): number {
    return this.add({ item: 'text', text: words, at: { x: 0, y: 0, w: 40, h: 4 }, style: 'normal', style_name: null }, at);
  }

  addBox(at: { x: number; y: number } | null = null): number {
    return this.add({ item: 'box', at: { x: 0, y: 0, w: 60, h: 20 } }, at);
  }

  addButton(label: string, at: { x: number; y: number } | null = null): number {
    return this.add({ item: 'button', label, at: { x: 0, y: 0, w: 24, h: 5 }, steps: [] }, at);
  }

  addPanel(relationship: string, columns: string[] = [], at: { x: number; y: number } | null = null): number {
    return this.add({ item: 'related', relationship, columns, at: { x: 0, y: 0, w: 88, h: 20 }, sort: null, read_only: false }, at);
  }

  /** A Messages panel: sent, from and subject, newest first, read only. */
  addMessagesPanel(relationship: string, fields: { sent: string; from: string; subject: string }, at: { x: number; y: number } | null = null): number {
    return this.add(
      {
        item: 'related',
        relationship,
        columns: [fields.sent, fields.from, fields.subject],
        at: { x: 0, y: 0, w: 88, h: 20 },
        sort: { field: fields.sent, descending: true },
        read_only: true,
      },
      at,
    );
  }

  /** A button whose one step shows the records related through the relationship. */
  addRelatedButton(label: string, relationship: string, at: { x: number; y: number } | null = null): number {
    return this.add({ item: 'button', label, at: { x: 0, y: 0, w: 24, h: 5 }, steps: [{ step: 'show_related', relationship, form: null }] }, at);
  }

  place(index: number, rect: Rect): void {
    const item = this.items[index];
    if (!item || !this.form) return;
    item.at = clampRect(rect, this.form.width);
    this.changed();
  }

  /** Moves the given items from the places they had when a drag began, as one group. */
  placeGroup(indexes: readonly number[], from: readonly Rect[], dx: number, dy: number): void {
    if (!this.form) return;
    const move = groupMove(from, dx, dy, this.form.width);
    indexes.forEach((index, n) => {
      const item = this.items[index];
      const start = from[n];
      if (item && start) item.at = { ...start, x: start.x + move.dx, y: start.y + move.dy };
    });
    this.changed();
  }

  moveChosen(dx: number, dy: number): void {
    const indexes = this.chosen.filter((i) => this.items[i]);
    if (indexes.length === 0) return;
    this.placeGroup(
      indexes,
      indexes.map((i) => ({ ...this.items[i]!.at })),
      dx,
      dy,
    );
  }

  nudge(dx: number, dy: number): void {
    this.moveChosen(dx, dy);
  }

  /** Each chosen item one square wider or taller (or narrower, shorter), each kept on the sheet alone. */
  grow(dw: number, dh: number): void {
    if (!this.form || this.chosen.length === 0) return;
    for (const i of this.chosen) {
      const item = this.items[i];
      if (item) item.at = clampRect({ ...item.at, w: item.at.w + dw, h: item.at.h + dh }, this.form.width);
    }
    this.changed();
  }

  /** Asks for a width; what was given and why it stopped short is kept in `widthStop`. */
  setWidth(requested: number): WidthStop | null {
    if (!this.form) return null;
    const { width, stop } = widthFor(
      requested,
      this.items.map((i) => i.at),
    );
    this.widthStop = stop;
    if (width !== this.form.width) {
      this.form.width = width;
      this.changed();
    }
    return stop;
  }

  remove(index: number): void {
    if (!this.form || !this.items[index]) return;
    this.form.items.splice(index, 1);
    this.chosen = [];
    this.changed();
  }

  removeChosen(): void {
    if (!this.form || this.chosen.length === 0) return;
    const gone = new Set(this.chosen);
    this.form.items = this.form.items.filter((_, i) => !gone.has(i));
    this.chosen = [];
    this.changed();
  }

  /** Chooses an item alone, or adds or removes it from the chosen ones. */
  choose(index: number | null, adding = false): void {
    if (index === null) {
      if (!adding) this.chosen = [];
      return;
    }
    if (!adding) this.chosen = [index];
    else if (this.chosen.includes(index)) this.chosen = this.chosen.filter((i) => i !== index);
    else this.chosen = [...this.chosen, index];
  }

  chooseAll(): void {
    this.chosen = readingOrder(this.items.map((i) => i.at));
  }

  chooseWithin(rect: Rect, adding = false): void {
    const within = readingOrder(this.items.map((i) => i.at)).filter((i) => overlaps(this.items[i]!.at, rect));
    this.chosen = adding ? [...this.chosen, ...within.filter((i) => !this.chosen.includes(i))] : within;
  }

  protected setRects(rects: Rect[]): void {
    this.chosen.forEach((index, n) => {
      const item = this.items[index];
      if (item && rects[n]) item.at = rects[n]!;
    });
    this.changed();
  }

  protected chosenRects(): Rect[] {
    return this.chosen.map((i) => ({ ...this.items[i]!.at }));
  }

  align(how: Alignment): void {
    if (!this.form || this.chosen.length < 2) return;
    this.setRects(alignRects(this.chosenRects(), how, this.form.width));
  }

  makeSame(what: Sameness): void {
    if (!this.form || this.chosen.length < 2) return;
    this.setRects(sameRects(this.chosenRects(), what, this.form.width));
  }

  spaceEvenly(along: Along): void {
    if (!this.form || this.chosen.length < 3) return;
    this.setRects(spreadRects(this.chosenRects(), along, this.form.width));
  }
}

// The form being designed: its items, the chosen ones, and the saving, renaming and deleting of forms.
import { engineClient } from '../../engine/client';
import { hostDroppedFieldSettings, hostDroppedFieldStyles, hostDroppedPanelSettings, hostDroppedWebPageSteps } from '../../engine/olderComputers';
import { errorSaid, SaidError, toHostError } from '../../engine/errors';
import { olderHostKey } from '../../engine/versions';
import type { FieldDef, TableDef } from '../../wire/protocol';
import type { Form, Item, LabelAt, Rect, SavedForm, Step, TextStyle } from '../../wire/generated/commands';
import {
  align as alignRects,
  clampRect,
  firstFreeRow,
  groupMove,
  keepBox,
  leftLabelSquares,
  makeSame as sameRects,
  minimalFieldHeight,
  moveLabelLine,
  mostHeight,
  narrowest as narrowestOf,
  newFormWidth,
  overlaps,
  readingOrder,
  setWidth as widthFor,
  sheetHeight,
  spaceEvenly as spreadRects,
  textPx,
  type Alignment,
  type Along,
  type LabelWidth,
  type Measure,
  type Sameness,
  type WidthStop,
  roughMeasure,
} from './geometry';
import { formsList, sortForms } from '../../app/formsList.svelte';
import { refreshPanelLists } from '../../app/findsList.svelte';
import { styles } from './styles.svelte';

type FieldItem = Extract<Item, { item: 'field' }>;
type TextItem = Extract<Item, { item: 'text' }>;

const clone = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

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

/** What an older host dropped from a saved form, as the notes to show. */
export function formDropNotes(sent: Form, stored: Form): string[] {
  const notes: string[] = [];
  if (hostDroppedFieldStyles(sent, stored)) notes.push('forms.olderHostStyles');
  if (hostDroppedFieldSettings(sent, stored)) notes.push('forms.olderHostFields');
  if (hostDroppedPanelSettings(sent, stored)) notes.push('panel.design.olderHost');
  if (hostDroppedWebPageSteps(sent, stored)) notes.push('webPage.olderHostStep');
  return notes;
}

/** What a form holds that a sharing host too old for it cannot keep, as the notes to show. */
export function olderHostNeedsOf(form: Form): string[] {
  const steps: Step[] = [];
  const walk = (list: readonly Step[]) => {
    for (const step of list) {
      steps.push(step);
      if (step.step === 'only_if' && step.variable_step) walk([step.variable_step]);
    }
  };
  for (const item of form.items) if (item.item === 'button') walk(item.steps);
  const needs: string[] = [];
  if (steps.some((s) => s.step === 'show_form' && s.grid !== null)) needs.push('ownGrids.olderHostButton');
  if (form.items.some((i) => i.item === 'field' && i.via !== null && i.several === true)) needs.push('forms.related.olderHostSeveral');
  if (steps.some((s) => s.step === 'open_table' && s.app !== null)) needs.push('browse172.appOlderHostButton');
  return needs;
}

export class FormsStore {
  table = $state.raw<TableDef | null>(null);
  /** The name of the certificate report whose form is designed, or null for a form of the table. */
  certificate = $state<string | null>(null);
  #holder: CertificateHolder | null = null;
  #saved = $state.raw<SavedForm[]>([]);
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
  #styles: StyleSizes;
  #measure: Measure;

  constructor(styles: StyleSizes = { sizeOf: () => null }, measure: Measure = roughMeasure) {
    this.#styles = styles;
    this.#measure = measure;
  }

  /** The table's saved forms, sorted in the page language (again whenever it changes). */
  get saved(): SavedForm[] {
    return sortForms(this.#saved);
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

  /**
   * Designs the form of a certificate report: a copy of its form named after the report. The name and the
   * form's macros stay as they are while it is designed; saving hands the form to `holder`.
   */
  beginCertificate(table: TableDef, report: { name: string; form: Form }, holder: CertificateHolder): void {
    this.table = table;
    this.form = { ...clone(report.form), name: report.name };
    this.openedAs = null;
    this.certificate = report.name;
    this.#holder = holder;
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
    this.#holder = null;
    this.table = table;
    this.form = null;
    this.openedAs = null;
    this.chosen = [];
    this.dirty = false;
    this.busy = false;
    this.error = null;
    this.widthStop = null;
    this.#saved = [];
    await this.load();
  }

  async load(): Promise<void> {
    const table = this.table;
    if (!table) return;
    try {
      const list = await engineClient().forms(table.ident);
      if (this.table?.ident === table.ident) this.#saved = list;
    } catch (failure) {
      this.#saved = [];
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
    this.#holder = null;
    this.form = null;
    this.openedAs = null;
    this.chosen = [];
    this.dirty = false;
    this.widthStop = null;
    this.olderHostNeeds = [];
  }

  #changed(): void {
    this.dirty = true;
  }

  #add(item: Item, at: { x: number; y: number } | null): number {
    const form = this.form;
    if (!form) return -1;
    const x = at ? at.x : item.item === 'box' ? 2 : 3;
    const y = at ? at.y : firstFreeRow(form.items);
    item.at = clampRect({ ...item.at, x, y }, form.width);
    form.items.push(item);
    this.chosen = [form.items.length - 1];
    this.#changed();
    return form.items.length - 1;
  }

  addField(ident: string, at: { x: number; y: number } | null = null): number {
    const { w, h } = fieldSize(this.fields.find((f) => f.ident === ident));
    return this.#add(newFieldItem(ident, { x: 0, y: 0, w, h }), at);
  }

  /** A field of a related table, read through the relationship; `several` when it reaches several records. */
  addRelatedField(relationship: string, field: FieldDef, several: boolean, at: { x: number; y: number } | null = null): number {
    const item = newFieldItem(field.ident, { x: 0, y: 0, ...fieldSize(field) });
    item.via = relationship;
    if (several) item.several = true;
    return this.#add(item, at);
  }

  /** A variable's box: a text item sized as a field of the variable's type. */
  addVariable(ident: string, fieldType: FieldDef['field_type'], at: { x: number; y: number } | null = null): number {
    const variable = { ident, label: null, label_at: 'above' as const, label_width: 'fit' as const };
    const size = fieldSize({ field_type: fieldType });
    return this.#add({ item: 'text', text: '', at: { x: 0, y: 0, ...size }, style: 'normal', style_name: null, variable }, at);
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
    this.#changed();
  }

  addText(words: string, at: { x: number; y: number } | null = null): number {
    return this.#add({ item: 'text', text: words, at: { x: 0, y: 0, w: 40, h: 4 }, style: 'normal', style_name: null }, at);
  }

  addBox(at: { x: number; y: number } | null = null): number {
    return this.#add({ item: 'box', at: { x: 0, y: 0, w: 60, h: 20 } }, at);
  }

  addButton(label: string, at: { x: number; y: number } | null = null): number {
    return this.#add({ item: 'button', label, at: { x: 0, y: 0, w: 24, h: 5 }, steps: [] }, at);
  }

  addPanel(relationship: string, columns: string[] = [], at: { x: number; y: number } | null = null): number {
    return this.#add({ item: 'related', relationship, columns, at: { x: 0, y: 0, w: 88, h: 20 }, sort: null, read_only: false }, at);
  }

  /** A Messages panel: sent, from and subject, newest first, read only. */
  addMessagesPanel(relationship: string, fields: { sent: string; from: string; subject: string }, at: { x: number; y: number } | null = null): number {
    return this.#add(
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
    return this.#add({ item: 'button', label, at: { x: 0, y: 0, w: 24, h: 5 }, steps: [{ step: 'show_related', relationship, form: null }] }, at);
  }

  place(index: number, rect: Rect): void {
    const item = this.items[index];
    if (!item || !this.form) return;
    item.at = clampRect(rect, this.form.width);
    this.#changed();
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
    this.#changed();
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
    this.#changed();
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
      this.#changed();
    }
    return stop;
  }

  remove(index: number): void {
    if (!this.form || !this.items[index]) return;
    this.form.items.splice(index, 1);
    this.chosen = [];
    this.#changed();
  }

  removeChosen(): void {
    if (!this.form || this.chosen.length === 0) return;
    const gone = new Set(this.chosen);
    this.form.items = this.form.items.filter((_, i) => !gone.has(i));
    this.chosen = [];
    this.#changed();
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

  #setRects(rects: Rect[]): void {
    this.chosen.forEach((index, n) => {
      const item = this.items[index];
      if (item && rects[n]) item.at = rects[n]!;
    });
    this.#changed();
  }

  #chosenRects(): Rect[] {
    return this.chosen.map((i) => ({ ...this.items[i]!.at }));
  }

  align(how: Alignment): void {
    if (!this.form || this.chosen.length < 2) return;
    this.#setRects(alignRects(this.#chosenRects(), how, this.form.width));
  }

  makeSame(what: Sameness): void {
    if (!this.form || this.chosen.length < 2) return;
    this.#setRects(sameRects(this.#chosenRects(), what, this.form.width));
  }

  spaceEvenly(along: Along): void {
    if (!this.form || this.chosen.length < 3) return;
    this.#setRects(spreadRects(this.#chosenRects(), along, this.form.width));
  }

  #field(index: number): FieldItem | null {
    const item = this.items[index];
    return item?.item === 'field' ? item : null;
  }

  #valuePx(item: FieldItem): number {
    return textPx(item.style_name ? this.#styles.sizeOf(item.style_name) : null);
  }

  #labelWords(item: FieldItem): string {
    return item.label ?? this.fields.find((f) => f.ident === item.field)?.display_name ?? item.field;
  }

  setLabelAt(index: number, at: LabelAt): void {
    const item = this.#field(index);
    if (!item || !this.form || item.label_at === at) return;
    const px = this.#valuePx(item);
    const moved = moveLabelLine(item.at, item.label_at, at, px);
    if (at === 'left') item.label_width = 'fit';
    item.label_at = at;
    item.at = clampRect(moved, this.form.width);
    this.#changed();
  }

  setLabelAtChosen(at: LabelAt): void {
    for (const i of this.chosen) this.setLabelAt(i, at);
  }

  /** A left label's new width; the value box stays where it was. */
  setLabelWidth(index: number, width: LabelWidth): void {
    const item = this.#field(index);
    if (!item || !this.form) return;
    if (item.label_at === 'left') {
      const px = this.#valuePx(item);
      const words = this.#labelWords(item);
      const before = leftLabelSquares(item.label_width, item.at.w, words, px, this.#measure);
      const after = leftLabelSquares(width, item.at.w, words, px, this.#measure);
      const others = this.items.filter((_, i) => i !== index).map((i) => i.at);
      item.at = keepBox(item.at, before, after, others, this.form.width);
    }
    item.label_width = width;
    this.#changed();
  }

  relabel(index: number, label: string): void {
    const item = this.#field(index);
    if (!item) return;
    item.label = label.trim() === '' ? null : label;
    this.#changed();
  }

  setReadOnly(index: number, readOnly: boolean): void {
    const item = this.#field(index);
    if (!item || item.via) return;
    item.read_only = readOnly;
    this.#changed();
  }

  setText(index: number, words: string): void {
    const item = this.items[index];
    if (item?.item !== 'text') return;
    item.text = words;
    this.#changed();
  }

  setTextStyle(index: number, look: TextStyle): void {
    const item = this.items[index];
    if (item?.item !== 'text') return;
    item.style = look;
    item.style_name = null;
    this.#changed();
  }

  /** A text or field item wears a named style (null: the standard look); a field grows when too low for it. */
  setNamedStyle(index: number, name: string | null): void {
    const item = this.items[index];
    if (!item || (item.item !== 'text' && item.item !== 'field')) return;
    (item as TextItem | FieldItem).style_name = name;
    if (item.item === 'field') this.#growToStyle(item);
    this.#changed();
  }

  setFieldStyle(index: number, name: string | null): void {
    if (this.#field(index)) this.setNamedStyle(index, name);
  }

  setEveryFieldStyle(name: string | null): void {
    this.items.forEach((item, i) => {
      if (item.item === 'field') this.setNamedStyle(i, name);
    });
  }

  #growToStyle(item: FieldItem): void {
    const least = Math.min(mostHeight, minimalFieldHeight(this.#valuePx(item), item.label_at));
    if (item.at.h < least) item.at = { ...item.at, h: least };
  }

  /** A field at its minimal height; a memo is only ever made taller. */
  fitToText(index: number): void {
    const item = this.#field(index);
    if (!item) return;
    const least = minimalFieldHeight(this.#valuePx(item), item.label_at);
    const memo = this.fields.find((f) => f.ident === item.field)?.field_type.kind === 'memo';
    item.at = { ...item.at, h: memo ? Math.max(item.at.h, least) : least };
    this.#changed();
  }

  fitEveryField(): void {
    this.items.forEach((item, i) => {
      if (item.item === 'field') this.fitToText(i);
    });
  }

  /** A style was saved under a new name: the items that wore the old one wear the new one, unsaved state unchanged. */
  restyled(from: string, to: string): void {
    for (const item of this.items) {
      if ((item.item === 'text' || item.item === 'field') && item.style_name === from) item.style_name = to;
    }
  }

  setFieldStyleChosen(name: string | null): void {
    for (const i of this.chosen) if (this.#field(i)) this.setNamedStyle(i, name);
  }

  setReadOnlyChosen(readOnly: boolean): void {
    for (const i of this.chosen) this.setReadOnly(i, readOnly);
  }

  setLabelWidthChosen(width: LabelWidth): void {
    for (const i of this.chosen) if (this.#field(i)) this.setLabelWidth(i, width);
  }

  setTextLookChosen(look: TextStyle): void {
    for (const i of this.chosen) this.setTextStyle(i, look);
  }

  /** The chosen left labels (every left label of the form when none is chosen). */
  #leftLabels(): number[] {
    const among = this.chosen.length > 0 ? this.chosen : this.items.map((_, i) => i);
    return among.filter((i) => this.#field(i)?.label_at === 'left');
  }

  /** Every chosen left label fits its words; each box stays in place. */
  fitLabels(): void {
    for (const i of this.#leftLabels()) this.setLabelWidth(i, 'fit');
  }

  /** Every chosen left label takes the width of the widest one's words, so the boxes line up. */
  lineUpLabels(): void {
    const labels = this.#leftLabels();
    const widest = Math.max(
      1,
      ...labels.map((i) => {
        const item = this.#field(i)!;
        return leftLabelSquares('fit', item.at.w, this.#labelWords(item), this.#valuePx(item), this.#measure);
      }),
    );
    for (const i of labels) this.setLabelWidth(i, { cells: widest });
  }

  setButtonLabel(index: number, label: string): void {
    const item = this.items[index];
    if (item?.item !== 'button') return;
    item.label = label;
    this.#changed();
  }

  setButtonSteps(index: number, steps: Step[]): void {
    const item = this.items[index];
    if (item?.item !== 'button') return;
    item.steps = steps;
    this.#changed();
  }

  /** Another relationship for a panel: its columns and sort belonged to the old one. */
  setPanelRelationship(index: number, relationship: string): void {
    const item = this.items[index];
    if (item?.item !== 'related' || item.relationship === relationship) return;
    item.relationship = relationship;
    item.columns = [];
    item.sort = null;
    this.#changed();
  }

  /** Ticks a column on or off; the columns show in the order they were ticked. */
  togglePanelColumn(index: number, field: string): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.columns = item.columns.includes(field) ? item.columns.filter((c) => c !== field) : [...item.columns, field];
    this.#changed();
  }

  /** The order of a panel's rows: a field and its direction, or null for the order they were added. */
  setPanelSort(index: number, sort: { field: string; descending: boolean } | null): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.sort = sort;
    this.#changed();
  }

  setPanelReadOnly(index: number, readOnly: boolean): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.read_only = readOnly;
    this.#changed();
  }

  rename(name: string): void {
    if (!this.form || this.certificate !== null) return;
    this.form.name = name;
    this.#changed();
  }

  setTrigger(which: 'when_opened' | 'when_new', macro: string | null): void {
    if (!this.form || this.certificate !== null) return;
    this.form[which] = macro && macro.trim() !== '' ? macro : null;
    this.#changed();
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
    const holder = this.#holder;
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

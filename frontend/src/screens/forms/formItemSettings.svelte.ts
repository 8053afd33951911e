// The settings of a designed form's items: labels, styles, read-only fields, buttons and panels.
import type { LabelAt, Step, TextStyle } from '../../wire/generated/commands';
import { clampRect, keepBox, leftLabelSquares, minimalFieldHeight, moveLabelLine, mostHeight, textPx, type LabelWidth } from './geometry';

import { FormDraft, type FieldItem, type TextItem } from './formDraft.svelte';

/** The form being designed, with the settings of its items. */
export class FormItemSettings extends FormDraft {
  protected fieldAt(index: number): FieldItem | null {
    const item = this.items[index];
    return item?.item === 'field' ? item : null;
  }

  protected valuePx(item: FieldItem): number {
    return textPx(item.style_name ? this.styleSizes.sizeOf(item.style_name) : null);
  }

  protected labelWords(item: FieldItem): string {
    return item.label ?? this.fields.find((f) => f.ident === item.field)?.display_name ?? item.field;
  }

  setLabelAt(index: number, at: LabelAt): void {
    const item = this.fieldAt(index);
    if (!item || !this.form || item.label_at === at) return;
    const px = this.valuePx(item);
    const moved = moveLabelLine(item.at, item.label_at, at, px);
    if (at === 'left') item.label_width = 'fit';
    item.label_at = at;
    item.at = clampRect(moved, this.form.width);
    this.changed();
  }

  setLabelAtChosen(at: LabelAt): void {
    for (const i of this.chosen) this.setLabelAt(i, at);
  }

  /** A left label's new width; the value box stays where it was. */
  setLabelWidth(index: number, width: LabelWidth): void {
    const item = this.fieldAt(index);
    if (!item || !this.form) return;
    if (item.label_at === 'left') {
      const px = this.valuePx(item);
      const words = this.labelWords(item);
      const before = leftLabelSquares(item.label_width, item.at.w, words, px, this.measureText);
      const after = leftLabelSquares(width, item.at.w, words, px, this.measureText);
      const others = this.items.filter((_, i) => i !== index).map((i) => i.at);
      item.at = keepBox(item.at, before, after, others, this.form.width);
    }
    item.label_width = width;
    this.changed();
  }

  relabel(index: number, label: string): void {
    const item = this.fieldAt(index);
    if (!item) return;
    item.label = label.trim() === '' ? null : label;
    this.changed();
  }

  setReadOnly(index: number, readOnly: boolean): void {
    const item = this.fieldAt(index);
    if (!item || item.via) return;
    item.read_only = readOnly;
    this.changed();
  }

  setText(index: number, words: string): void {
    const item = this.items[index];
    if (item?.item !== 'text') return;
    item.text = words;
    this.changed();
  }

  setTextStyle(index: number, look: TextStyle): void {
    const item = this.items[index];
    if (item?.item !== 'text') return;
    item.style = look;
    item.style_name = null;
    this.changed();
  }

  /** A text or field item wears a named style (null: the standard look); a field grows when too low for it. */
  setNamedStyle(index: number, name: string | null): void {
    const item = this.items[index];
    if (!item || (item.item !== 'text' && item.item !== 'field')) return;
    (item as TextItem | FieldItem).style_name = name;
    if (item.item === 'field') this.growToStyle(item);
    this.changed();
  }

  setFieldStyle(index: number, name: string | null): void {
    if (this.fieldAt(index)) this.setNamedStyle(index, name);
  }

  setEveryFieldStyle(name: string | null): void {
    this.items.forEach((item, i) => {
      if (item.item === 'field') this.setNamedStyle(i, name);
    });
  }

  protected growToStyle(item: FieldItem): void {
    const least = Math.min(mostHeight, minimalFieldHeight(this.valuePx(item), item.label_at));
    if (item.at.h < least) item.at = { ...item.at, h: least };
  }

  /** A field at its minimal height; a memo is only ever made taller. */
  fitToText(index: number): void {
    const item = this.fieldAt(index);
    if (!item) return;
    const least = minimalFieldHeight(this.valuePx(item), item.label_at);
    const memo = this.fields.find((f) => f.ident === item.field)?.field_type.kind === 'memo';
    item.at = { ...item.at, h: memo ? Math.max(item.at.h, least) : least };
    this.changed();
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
    for (const i of this.chosen) if (this.fieldAt(i)) this.setNamedStyle(i, name);
  }

  setReadOnlyChosen(readOnly: boolean): void {
    for (const i of this.chosen) this.setReadOnly(i, readOnly);
  }

  setLabelWidthChosen(width: LabelWidth): void {
    for (const i of this.chosen) if (this.fieldAt(i)) this.setLabelWidth(i, width);
  }

  setTextLookChosen(look: TextStyle): void {
    for (const i of this.chosen) this.setTextStyle(i, look);
  }

  /** The chosen left labels (every left label of the form when none is chosen). */
  protected leftLabels(): number[] {
    const among = this.chosen.length > 0 ? this.chosen : this.items.map((_, i) => i);
    return among.filter((i) => this.fieldAt(i)?.label_at === 'left');
  }

  /** Every chosen left label fits its words; each box stays in place. */
  fitLabels(): void {
    for (const i of this.leftLabels()) this.setLabelWidth(i, 'fit');
  }

  /** Every chosen left label takes the width of the widest one's words, so the boxes line up. */
  lineUpLabels(): void {
    const labels = this.leftLabels();
    const widest = Math.max(
      1,
      ...labels.map((i) => {
        const item = this.fieldAt(i)!;
        return leftLabelSquares('fit', item.at.w, this.labelWords(item), this.valuePx(item), this.measureText);
      }),
    );
    for (const i of labels) this.setLabelWidth(i, { cells: widest });
  }

  setButtonLabel(index: number, label: string): void {
    const item = this.items[index];
    if (item?.item !== 'button') return;
    item.label = label;
    this.changed();
  }

  setButtonSteps(index: number, steps: Step[]): void {
    const item = this.items[index];
    if (item?.item !== 'button') return;
    item.steps = steps;
    this.changed();
  }

  /** Another relationship for a panel: its columns and sort belonged to the old one. */
  setPanelRelationship(index: number, relationship: string): void {
    const item = this.items[index];
    if (item?.item !== 'related' || item.relationship === relationship) return;
    item.relationship = relationship;
    item.columns = [];
    item.sort = null;
    this.changed();
  }

  /** Ticks a column on or off; the columns show in the order they were ticked. */
  togglePanelColumn(index: number, field: string): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.columns = item.columns.includes(field) ? item.columns.filter((c) => c !== field) : [...item.columns, field];
    this.changed();
  }

  /** The order of a panel's rows: a field and its direction, or null for the order they were added. */
  setPanelSort(index: number, sort: { field: string; descending: boolean } | null): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.sort = sort;
    this.changed();
  }

  setPanelReadOnly(index: number, readOnly: boolean): void {
    const item = this.items[index];
    if (item?.item !== 'related') return;
    item.read_only = readOnly;
    this.changed();
  }
}

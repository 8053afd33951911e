// What the form canvas writes on an item: its label and sample, and the look of a named style.
import type { FieldDef } from '../../wire/protocol';
import type { Item, Style } from '../../wire/generated/commands';
import type { Translate } from '../../i18n';
import type { RelatedEntry } from '../macros/relatedLookup.svelte';
import { leftLabelSquares, linesInBox, roughMeasure, standardTextPx, textPx, type LabelWidth } from './geometry';

type FieldItem = Extract<Item, { item: 'field' }>;

/** What a relationship reaches, for the fields read through it: the far table (ident and name), its fields, one or several. */
export type Reached = Pick<RelatedEntry, 'table' | 'tableName' | 'fields' | 'one'>;

export interface ShownLabel {
  text: string;
  /** Red: the field or variable is gone. */
  gone: boolean;
  italic: boolean;
}

/** A field item's label: its own words, else the field's display name; a gone field says so. */
export function fieldLabel(item: FieldItem, fields: readonly FieldDef[], reached: Record<string, Reached | null | undefined>, t: Translate): ShownLabel {
  if (item.via) {
    const through = reached[item.via];
    if (!through) return { text: '', gone: false, italic: true };
    const field = through.fields.find((f) => f.ident === item.field);
    if (!field) return { text: t('forms.related.gone', { name: item.via, field: item.field }), gone: true, italic: false };
    return { text: item.label ?? t('forms.related.name', { name: through.tableName, field: field.display_name }), gone: false, italic: true };
  }
  const field = fields.find((f) => f.ident === item.field);
  if (!field) return { text: t('forms.missingField', { field: item.field }), gone: true, italic: false };
  return { text: item.label ?? field.display_name, gone: false, italic: false };
}

/** The CSS of value text wearing a style: size, weight, slant, alignment unless left, colour unless black. */
export function styleLook(style: Style | undefined): Record<string, string | undefined> {
  if (!style) return {};
  return {
    'font-size': `${textPx(style.size_pt)}px`,
    'font-weight': style.bold ? '700' : undefined,
    'font-style': style.italic ? 'italic' : undefined,
    'text-align': style.align === 'left' ? undefined : style.align,
    color: style.color.toLowerCase() === '#000000' ? undefined : style.color,
  };
}

/** A left label's width in squares: a third of the item and one, or a count; null for "fit", which the words size. */
export function leftLabelWidth(width: LabelWidth, itemW: number): number | null {
  if (width === 'fit') return null;
  return leftLabelSquares(width, itemW, '', standardTextPx, roughMeasure);
}

/** Which sample a field's box shows: a long text, a wrapping one, or one line. */
export function sampleKind(item: FieldItem, field: FieldDef | undefined, sizePt: number | null): 'long' | 'wrapping' | 'line' {
  if (field?.field_type.kind === 'memo') return 'long';
  if (field?.field_type.kind === 'text' && linesInBox(item.at.h, textPx(sizePt), item.label_at) >= 2) return 'wrapping';
  return 'line';
}

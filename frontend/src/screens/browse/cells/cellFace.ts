// What a cell shows while it is not being edited: the value's text and look, and the link its button opens. The
// full cell (with its editors) and the grid's plain face both draw from here, so they show a value alike.
import type { FieldDef, Value } from '../../../wire/protocol';
import { showValue } from '../../../values/show';
import type { YesNo } from '../../../values/problems';
import type { Locales } from '../../../values/locale';
import { openableAddress, recordLinkInValue } from '../../links/openable';
import type { RecordLink } from '../../../wire/recordLink';
import { tickedIn } from './choiceList';

export interface Face {
  /** The text drawn: the value's, or for an empty value what it awaits, nothing when blank, else the empty mark. */
  text: string;
  empty: boolean;
  numeric: boolean;
}

export interface FaceAsk {
  language: Locales;
  words: YesNo;
  /** The field's list can hold several values: its lines are shown joined by the list separator. */
  several: boolean;
  separator: string;
  awaiting: string;
  blank: boolean;
}

export function faceOf(value: Value, field: FieldDef, ask: FaceAsk): Face {
  const plain = showValue(value, ask.language, ask.words, field.field_type, field.shown ?? null);
  const shown = ask.several && value.type === 'text' ? { ...plain, text: tickedIn(value.value).join(ask.separator) } : plain;
  return shown.empty ? { ...shown, text: ask.awaiting || (ask.blank ? '' : shown.text) } : shown;
}

/** The tooltip: the value's text, or what an empty value awaits. */
export function faceTitle(face: Face, awaiting: string): string | undefined {
  return face.empty ? awaiting || undefined : face.text;
}

export interface Opens {
  address: string | null;
  recordLink: RecordLink | null;
}

/** Opens nothing: always this one object, so that refilling a cell with another plain value wakes nothing. */
export const noLink: Opens = { address: null, recordLink: null };

/** What the value's link button opens: an address of a kind that opens, a link to a record, or neither. */
export function opensOf(value: Value, openable: readonly string[]): Opens {
  if (value.type !== 'text') return noLink;
  const address = openableAddress(value, openable);
  if (address) return { address, recordLink: null };
  const recordLink = recordLinkInValue(value);
  return recordLink ? { address: null, recordLink } : noLink;
}

type Translate = (key: string, params?: Record<string, string | number>) => string;

/** The link button's tooltip. */
export function linkLabelOf(opens: Opens, value: Value, t: Translate): string {
  const { address, recordLink } = opens;
  if (address?.toLowerCase().startsWith('mailto:')) return t('emailLinks.writeTo', { address: address.slice('mailto:'.length) });
  if (address) return t('grid.openLink', { href: address });
  return recordLink && value.type === 'text' ? t('links.followInside', { href: value.value.trim() }) : '';
}

/** The link button's name for assistive technology. */
export function linkNameOf(opens: Opens, label: string, t: Translate): string {
  return opens.address && !opens.address.toLowerCase().startsWith('mailto:') ? t('linkKinds.openLink') : label;
}

/** Opening a cell's editor, with the character typed on its face when there was one. */
export type Opening = 'open' | { typed: string };
/** What wakes a cell from its plain face: opening its editor, or following its link. */
export type Wake = Opening | 'follow';

type FaceKey = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'isComposing'>;

/**
 * What a key pressed on an editable face asks: Enter and F2 open the editor, and a typed character opens it
 * with that character, so that typing on a cell that is only selected is not lost. Space presses the face
 * (which opens it too); keys with Ctrl or Command are shortcuts; AltGr (Ctrl and Alt together) types.
 */
export function faceKeyWake(event: FaceKey): Opening | null {
  if (event.key === 'Enter' || event.key === 'F2') return 'open';
  if (event.isComposing || event.metaKey || event.ctrlKey !== event.altKey) return null;
  if (event.key === ' ' || [...event.key].length !== 1) return null;
  return { typed: event.key };
}

/** The classes of an editable cell's button and of a read-only cell's text; `lines` when it shows several lines. */
export function faceClass(editable: boolean, face: Face, changed: boolean, lines: boolean): string {
  if (!editable) {
    return `flex min-w-0 flex-1 px-2 text-sm text-slate-600 focus:outline-2 focus:-outline-offset-2 focus:outline-brand-500 dark:text-slate-300 ${lines ? 'items-start py-1 whitespace-pre-wrap break-words' : 'items-center truncate'} ${face.numeric ? 'justify-end tabular-nums' : ''}`;
  }
  return `min-w-0 flex-1 px-2 text-sm focus:outline-2 focus:-outline-offset-2 focus:outline-brand-500 ${lines ? 'flex items-start overflow-y-auto py-1 text-left whitespace-pre-wrap break-words' : 'block truncate'} ${face.numeric ? 'text-right tabular-nums' : 'text-left'} ${face.empty ? 'italic text-slate-400' : ''} ${changed ? 'bg-sky-100 font-medium dark:bg-sky-900/40' : ''}`;
}

/** The classes of the link button beside the value. */
export const linkButtonClass =
  'shrink-0 px-1.5 text-brand-700 hover:bg-slate-100 focus:outline-2 focus:-outline-offset-2 focus:outline-brand-500 dark:text-brand-300 dark:hover:bg-slate-800';

/** The classes of a grid cell's own element, around its face or its editor. */
export function cellClass(editing: boolean, fills: boolean): string {
  return `relative h-full min-w-0 shrink-0 border-l border-slate-100 dark:border-slate-800 ${editing || fills ? '' : 'flex items-stretch'}`;
}

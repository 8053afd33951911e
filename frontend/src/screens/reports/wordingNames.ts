// A label's or a letter's wording as the person writes it: fields named in braces by the names they see,
// kept in the report by their idents, which is what every run and export merges.
import type { FieldDef } from '../../wire/protocol';
import { braces, replaceBraces } from '../webpage/mergeText';

const fold = (name: string) => name.trim().toLowerCase();
/** A name can stand in braces when it holds neither brace nor line break. */
const bracable = (name: string) => name.trim() !== '' && !/[{}\r\n]/.test(name);

/** The text with each placeholder's inside that `swap` names anew written so, in its braces. */
function rewrite(text: string, swap: (inner: string) => string | null): string {
  return replaceBraces(text, (inner) => {
    const to = swap(inner);
    return to === null ? null : `{${to}}`;
  });
}

/** The fields whose display name can stand for them in braces: a bracable name no other field shares. */
function byShownName(fields: readonly FieldDef[]): Map<string, FieldDef> {
  const named = new Map<string, FieldDef | null>();
  for (const f of fields) {
    if (!bracable(f.display_name)) continue;
    const key = fold(f.display_name);
    named.set(key, named.has(key) ? null : f);
  }
  return new Map([...named].filter((e): e is [string, FieldDef] => e[1] !== null));
}

/** The wording as shown: each {ident} of a field written with the field's display name. */
export function shownWording(text: string, fields: readonly FieldDef[]): string {
  const named = byShownName(fields);
  const byIdent = new Map(fields.map((f) => [f.ident, f]));
  return rewrite(text, (inner) => {
    const f = byIdent.get(inner);
    return f && named.get(fold(f.display_name)) === f ? f.display_name.trim() : null;
  });
}

/** The field a placeholder names: by its display name (any case, spaces around ignored), else by its ident. */
function fieldNamed(inner: string, named: Map<string, FieldDef>, fields: readonly FieldDef[]): FieldDef | null {
  return named.get(fold(inner)) ?? fields.find((f) => f.ident === inner) ?? null;
}

/** The wording as kept: each field named in braces written with its ident; other braces stay as written. */
export function storedWording(text: string, fields: readonly FieldDef[]): string {
  const named = byShownName(fields);
  return rewrite(text, (inner) => fieldNamed(inner, named, fields)?.ident ?? null);
}

/** The braces, once each, that name no field and so print as written; empty braces and ones across lines are not names. */
export function unknownPlaceholders(text: string, fields: readonly FieldDef[]): string[] {
  const named = byShownName(fields);
  const unknown: string[] = [];
  for (const { inner } of braces(text)) {
    if (inner.trim() === '' || /[\r\n]/.test(inner) || fieldNamed(inner, named, fields)) continue;
    const written = `{${inner}}`;
    if (!unknown.includes(written)) unknown.push(written);
  }
  return unknown;
}

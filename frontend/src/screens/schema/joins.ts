// The joins card's working state and words: the joins touching the chosen table, the join being made or
// changed, and the uses the engine lists when a join it would delete is still in use.
import type { FieldDef, Related, Relationship, Said } from '../../wire/protocol';
import { HostError, errorSaid } from '../../engine/errors';
import { renderSaid } from '../../engine/said';
import type { Translate } from '../../i18n';
import { farOf, nearOf, relationshipsOf } from '../../app/relationshipSides';

/** The most pairs of fields a join matches on. */
export const maxPairs = 8;
/** The built-in record number, which a side may join on though no definition lists it. */
export const recordNumber = '_id';

export interface Pair {
  near: string;
  far: string;
}

/** A join being made (`original` null) or changed; the near side is the chosen table's. */
export interface JoinDraft {
  name: string;
  original: string | null;
  other: string;
  pairs: Pair[];
  /** The join being changed was saved with the chosen table as its `to` side, and keeps that way round. */
  nearIsTo: boolean;
}

/** One join as the card lists it, seen from the chosen table. */
export interface JoinLine {
  name: string;
  farTable: string;
  /** The field pairs as "here ↔ there", in pair order. */
  pairs: string[];
  /** One record here can meet several records of the far table. */
  farMany: boolean;
  /** One record of the far table can meet several records here. */
  nearMany: boolean;
}

export function joinLines(list: readonly Related[], table: string): JoinLine[] {
  return relationshipsOf(list, table).flatMap((r) => {
    const far = farOf(r, table);
    const near = nearOf(r, table);
    if (!far || !near) return [];
    const count = Math.max(near.fieldNames.length, far.fieldNames.length);
    const pairs = Array.from({ length: count }, (_, i) => `${near.fieldNames[i] ?? ''} ↔ ${far.fieldNames[i] ?? ''}`);
    return [{ name: r.name, farTable: far.tableName, pairs, farMany: far.many, nearMany: near.many }];
  });
}

/** The fields a side may join on: the record number first, then the fields that hold a value of their own. */
export function joinableFields(t: Translate, fields: readonly FieldDef[]): { ident: string; name: string }[] {
  return [
    { ident: recordNumber, name: t('designer.joins.recordNumber') },
    ...fields.filter((f) => !f.summarises).map((f) => ({ ident: f.ident, name: f.display_name })),
  ];
}

/** A new join from the table: to the first other table (the table itself when it is the only one), one empty pair. */
export function newDraft(table: string, tables: readonly { ident: string }[]): JoinDraft {
  const other = tables.find((x) => x.ident !== table)?.ident ?? table;
  return { name: '', original: null, other, pairs: [{ near: '', far: '' }], nearIsTo: false };
}

/** The working copy of a saved join, seen from the table. */
export function draftOf(r: Relationship, table: string): JoinDraft {
  const nearIsTo = r.from.table !== table;
  const near = nearIsTo ? r.to : r.from;
  const far = nearIsTo ? r.from : r.to;
  const count = Math.max(near.fields.length, far.fields.length, 1);
  const pairs = Array.from({ length: count }, (_, i) => ({ near: near.fields[i] ?? '', far: far.fields[i] ?? '' }));
  return { name: r.name, original: r.name, other: far.table, pairs, nearIsTo };
}

export function withPair(draft: JoinDraft): JoinDraft {
  if (draft.pairs.length >= maxPairs) return draft;
  return { ...draft, pairs: [...draft.pairs, { near: '', far: '' }] };
}

export function withoutPair(draft: JoinDraft, index: number): JoinDraft {
  if (draft.pairs.length <= 1) return { ...draft, pairs: [{ near: '', far: '' }] };
  return { ...draft, pairs: draft.pairs.filter((_, i) => i !== index) };
}

/** Another table's fields cannot be the old table's: choosing it empties the far picks. */
export function withOther(draft: JoinDraft, other: string): JoinDraft {
  if (other === draft.other) return draft;
  return { ...draft, other, pairs: draft.pairs.map((p) => ({ near: p.near, far: '' })) };
}

/**
 * The relationship to save, or the page's reason not to send it. Pairs left wholly empty are dropped; a pair
 * with one side chosen is refused here, since dropping its blank would pair the fields after it wrongly.
 * Everything else (a blank name, no pairs, fields that cannot be compared) is the engine's to judge.
 */
export function relationshipToSave(draft: JoinDraft, table: string): { relationship: Relationship } | { problem: string } {
  const pairs = draft.pairs.filter((p) => p.near !== '' || p.far !== '');
  if (pairs.some((p) => p.near === '' || p.far === '')) return { problem: 'designer.joins.halfPair' };
  const near = { table, fields: pairs.map((p) => p.near) };
  const far = { table: draft.other, fields: pairs.map((p) => p.far) };
  const [from, to] = draft.nearIsTo ? [far, near] : [near, far];
  return { relationship: { name: draft.original ?? draft.name, from, to } };
}

/** The uses listed by the engine's refusal to delete a join still in use, or null for any other failure. */
export function inUseOf(t: Translate, failure: unknown): string[] | null {
  if (!(failure instanceof HostError)) return null;
  const said = errorSaid(failure.cause);
  if (said?.key !== 'join.inUse') return null;
  return saidList(t, said, 'uses');
}

/** The entries of a list in a Said (name.1, name.2, ...), each in the page's words when it has them. */
export function saidList(t: Translate, said: Said, list: string): string[] {
  const params = said.params ?? {};
  const out: string[] = [];
  for (let i = 1; Object.hasOwn(params, `${list}.${i}`); i++) {
    const base = `${list}.${i}`;
    const key = params[`${base}Key`];
    const inner: Record<string, string> = {};
    for (const [name, value] of Object.entries(params)) {
      if (name.startsWith(`${base}.`)) inner[name.slice(base.length + 1)] = value;
    }
    out.push((key ? renderSaid(t, { key, params: inner }) : null) ?? params[base]!);
  }
  return out;
}

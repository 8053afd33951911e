// The names designs are kept under, as the host keeps them: a save names the design it changes
// (or none for a new one), a name held by another design is refused, and each kind of design
// words its own refusals. Most kinds compare names exactly; grids and macros as a person reads them.
import type { CommandError } from '../../../wire/generated/commands';
import { invalid, refuse, said } from '../value/refusals';
import { FIXED_STAMP, type Stamped } from '../ground/state';
import { collator } from '../value/cellValues';

export interface NameRules {
  same: (a: string, b: string) => boolean;
  notKept: (from: string) => CommandError;
  taken: (name: string) => CommandError;
}

const exactly = (a: string, b: string) => a === b;
/** Trimmed and lower-cased, as the host compares grid names. */
export const sameName = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();
/** Trimmed, with only the ASCII letters' case set aside, as the host compares macro names. */
export const sameIgnoringAsciiCase = (a: string, b: string) => asciiLower(a.trim()) === asciiLower(b.trim());
/** Only the ASCII letters lower-cased, as SQLite's NOCASE folds them. */
export const asciiLower = (s: string) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());

/** Name order with only the ASCII letters' case set aside, as SQLite's NOCASE orders them. */
export const asciiOrder = (a: string, b: string) => (asciiLower(a) < asciiLower(b) ? -1 : asciiLower(a) > asciiLower(b) ? 1 : 0);

const folderOrder = (a: string | null, b: string | null) => (a === b ? 0 : a === null ? -1 : b === null ? 1 : asciiOrder(a, b));

/** Kept designs with folders in the order the file lists them: those outside folders first, then by folder, then by name. */
export const inFolderOrder = <T extends { folder: string | null }>(kept: Map<string, T>): [string, T][] =>
  [...kept.entries()].sort(([an, a], [bn, b]) => folderOrder(a.folder, b.folder) || asciiOrder(an, bn));

/** The stored name a save with `renameFrom` changes, or none; `renameFrom` blank is none. */
export function keptName(names: Iterable<string>, renameFrom: string | null | undefined, rules: NameRules): string | null {
  const from = renameFrom?.trim() ?? '';
  if (from === '') return null;
  for (const n of names) if (rules.same(n, from)) return n;
  refuse(rules.notKept(from));
}

/** Refuses `name` when a design other than the kept one holds it. */
export function checkNameFree(names: Iterable<string>, name: string, kept: string | null, rules: NameRules): void {
  for (const n of names) {
    if (kept !== null && rules.same(n, kept)) continue;
    if (rules.same(n, name)) refuse(rules.taken(name));
  }
}

/** Keeps a design under its name in place of the kept one (keeping its first stamp), after the host's checks. */
export function keepNamed<T>(map: Map<string, Stamped<T>>, name: string, renameFrom: string | null | undefined, design: T, rules: NameRules): Stamped<T> {
  const kept = keptName(map.keys(), renameFrom, rules);
  checkNameFree(map.keys(), name, kept, rules);
  const earlier = kept === null ? undefined : map.get(kept);
  if (kept !== null) map.delete(kept);
  const stamped: Stamped<T> = { design, created_at: earlier?.created_at ?? FIXED_STAMP, updated_at: FIXED_STAMP };
  map.set(name, stamped);
  return stamped;
}

/** The rules of the designs kept per table, whose refusals name the table. */
export function tableDesignRules(kind: 'find' | 'form' | 'macro' | 'grid', table: string): NameRules {
  switch (kind) {
    case 'find':
      return {
        same: exactly,
        notKept: (name) => invalid(`there is no saved find called '${name}' on '${table}' to keep`, said('design.noFindKept', { name, table })),
        taken: (name) => invalid(`'${table}' already has a saved find called '${name}' \u2014 choose another name`, said('design.findTaken', { name, table })),
      };
    case 'form':
      return {
        same: exactly,
        notKept: (name) => invalid(`there is no form called '${name}' on '${table}' to keep`, said('design.noFormKept', { name, table })),
        taken: (name) => invalid(`'${table}' already has a form called '${name}' \u2014 choose another name`, said('design.formTaken', { name, table })),
      };
    case 'macro':
      return {
        same: sameIgnoringAsciiCase,
        notKept: (name) => invalid(`there is no macro called '${name}' on '${table}' to keep`, said('design.noMacroKept', { name, table })),
        taken: (name) => invalid(`'${table}' already has a macro called '${name}' \u2014 choose another name`, said('design.macroTaken', { name, table })),
      };
    case 'grid':
      return {
        same: sameName,
        notKept: (name) =>
          invalid(
            `The grid '${name}' is not on '${table}' any more. Somebody may have deleted it. To make it again, choose New grid\u2026 under More.`,
            said('grid.noneKept', { name, table }),
          ),
        taken: (name) => invalid(`'${table}' already has a grid called '${name}'. Choose another name.`, said('grid.taken', { name, table })),
      };
  }
}

/** The rules of the designs kept for the whole database. */
export function databaseDesignRules(kind: 'report' | 'query' | 'style'): NameRules {
  const rules = (word: string, notKept: string, taken: string): NameRules => ({
    same: exactly,
    notKept: (name) => invalid(`there is no ${word} called '${name}' to keep`, said(notKept, { name })),
    taken: (name) => invalid(`there is already a ${word} called '${name}' \u2014 choose another name`, said(taken, { name })),
  });
  switch (kind) {
    case 'report':
      return rules('report', 'design.noReportKept', 'design.reportTaken');
    // A query is a worksheet to the person using it.
    case 'query':
      return rules('worksheet', 'design.noQueryKept', 'design.queryTaken');
    case 'style':
      return rules('style', 'design.noStyleKept', 'design.styleTaken');
  }
}

/** A design's name trimmed; a blank one is refused in the words of its kind. */
export function needsName(name: string, text: string, key: string): string {
  const trimmed = name.trim();
  if (trimmed === '') refuse(invalid(text, said(key)));
  return trimmed;
}

// Deleting a design that is not there leaves nothing to do, as on the host.
export function dropNamed<T>(map: Map<string, T>, name: string): void {
  map.delete(name);
}

/** Named things in the order a person reads their names. */
export const byName = <T extends { name: string }>(list: T[]) => [...list].sort((a, b) => collator.compare(a.name, b.name));

// Forms, grids and macros are listed in name order with only the ASCII letters' case set aside.
export const byAsciiName = <T extends { name: string }>(map: Map<string, Stamped<T>>) =>
  [...map.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name));

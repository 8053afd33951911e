// The wording of a letter or label filled from each record of a run.
import type { FieldDef } from '../../wire/protocol';
import type { RunReport } from '../../wire/generated/commands';
import type { Words } from '../webpage/exportWebPage';
import { mergeText } from '../webpage/mergeText';
import { plainText } from './sheetTexts';

/** One filled text per listed record, in the run's order. */
export function mergedRows(ran: RunReport, text: string, fields: readonly FieldDef[], words: Words): string[] {
  const byIdent = new Map(fields.map((f) => [f.ident, f]));
  return ran.groups
    .flatMap((g) => g.rows)
    .map((row) =>
      mergeText(
        text,
        (ident) => byIdent.has(ident),
        (ident) => {
          const at = ran.columns.indexOf(ident);
          return plainText(at < 0 ? null : row[at], byIdent.get(ident) ?? null, words);
        },
      ),
    );
}

// The words of the native dialogs, sent to the back end in the page's language.
import { translateIn } from '../../i18n';

const members = [
  'dataFiles',
  'allFiles',
  'csvFiles',
  'textFiles',
  'templateFiles',
  'databaseFiles',
  'importTitle',
  'importQuestion',
  'importFolderQuestion',
  'import',
  'cancel',
  'openQuestion',
  'open',
  'webPages',
] as const;

export const shellWordKeys = members.map((m) => `shell.${m}`);

/** The ShellWords record of a language; the questions keep "{path}" for the back end to fill. */
export function shellWords(language: string): Record<(typeof members)[number], string> {
  const out = {} as Record<(typeof members)[number], string>;
  for (const m of members) out[m] = translateIn(language, `shell.${m}`, { path: '{path}' });
  return out;
}

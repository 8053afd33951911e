// This program's version as the build printed it for the page (frontend/src/wire/generated/commands.ts),
// from the one place it is written: a test of what the program says of itself compares with it.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const generated = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'frontend', 'src', 'wire', 'generated', 'commands.ts');

/** The version text, "1.7.7". */
export function programVersion() {
  const found = /export const programVersion: readonly \[number, number, number\] = \[(\d+), (\d+), (\d+)\];/.exec(readFileSync(generated, 'utf8'));
  if (!found) throw new Error(`no programVersion in ${generated}`);
  return `${found[1]}.${found[2]}.${found[3]}`;
}

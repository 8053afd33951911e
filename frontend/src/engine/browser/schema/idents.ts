// Identifiers made from names the way the host makes them: lower case, letters and digits kept,
// any other run made one "_", a leading digit prefixed, a keyword given a trailing "_", a taken one numbered.
const mostChars = 63;

const keywords = new Set(
  (
    'ABORT ACTION ADD AFTER ALL ALTER ALWAYS ANALYZE AND AS ASC ATTACH AUTOINCREMENT BEFORE BEGIN BETWEEN BY CASCADE CASE CAST CHECK COLLATE COLUMN ' +
    'COMMIT CONFLICT CONSTRAINT CREATE CROSS CURRENT CURRENT_DATE CURRENT_TIME CURRENT_TIMESTAMP DATABASE DEFAULT DEFERRABLE DEFERRED DELETE DESC DETACH ' +
    'DISTINCT DO DROP EACH ELSE END ESCAPE EXCEPT EXCLUDE EXCLUSIVE EXISTS EXPLAIN FAIL FILTER FIRST FOLLOWING FOR FOREIGN FROM FULL GENERATED GLOB GROUP ' +
    'GROUPS HAVING IF IGNORE IMMEDIATE IN INDEX INDEXED INITIALLY INNER INSERT INSTEAD INTERSECT INTO IS ISNULL JOIN KEY LAST LEFT LIKE LIMIT MATCH ' +
    'MATERIALIZED NATURAL NO NOT NOTHING NOTNULL NULL NULLS OF OFFSET ON OR ORDER OTHERS OUTER OVER PARTITION PLAN PRAGMA PRECEDING PRIMARY QUERY RAISE ' +
    'RANGE RECURSIVE REFERENCES REGEXP REINDEX RELEASE RENAME REPLACE RESTRICT RETURNING RIGHT ROLLBACK ROW ROWS SAVEPOINT SELECT SET TABLE TEMP TEMPORARY ' +
    'THEN TIES TO TRANSACTION TRIGGER UNBOUNDED UNION UNIQUE UPDATE USING VACUUM VALUES VIEW VIRTUAL WHEN WHERE WINDOW WITH WITHOUT'
  ).split(' '),
);

export const systemColumns = ['_id', '_version', '_created_at', '_created_by', '_updated_at', '_updated_by'];

const first = (text: string, n: number) => [...text].slice(0, n).join('');

export function identFromName(name: string): string {
  let out = '';
  for (const c of name) {
    for (const d of c.toLowerCase()) {
      if (d === '_' || /[\p{Alphabetic}\p{N}]/u.test(d)) out += d;
      else if (out !== '' && !out.endsWith('_')) out += '_';
    }
  }
  out = out.replace(/_+$/, '').replace(/^_+/, '');
  if (/^\p{N}/u.test(out)) out = 'f_' + out;
  return first(out, mostChars);
}

function plainIdent(name: string, fallback: string): string {
  let base = identFromName(name) || identFromName(fallback) || 'field';
  if (keywords.has(base.toUpperCase())) base = first(base, mostChars - 1) + '_';
  return base;
}

function unique(base: string, taken: (c: string) => boolean): string {
  if (!taken(base)) return base;
  for (let n = 2; ; n++) {
    const suffix = `_${n}`;
    const candidate = first(base, mostChars - suffix.length) + suffix;
    if (!taken(candidate)) return candidate;
  }
}

export function makeTableIdent(name: string, tables: Iterable<string>, retired: Iterable<string>): string {
  let base = plainIdent(name, 'record');
  if (base.length >= 7 && base.slice(0, 7).toLowerCase() === 'sqlite_') base = first('t_' + base, mostChars);
  const all = [...tables, ...retired].map((t) => t.toLowerCase());
  return unique(base, (c) => all.includes(c.toLowerCase()));
}

export function makeFieldIdent(name: string, taken: Set<string>): string {
  return unique(plainIdent(name, 'field'), (c) => taken.has(c));
}

/** A variable's ident: its name made plain, numbered when taken, behind the prefix that keeps it apart from fields. */
export function makeVariableIdent(name: string, taken: (ident: string) => boolean): string {
  return '_var_' + unique(plainIdent(plainIdent(name, 'variable'), 'variable'), (c) => taken('_var_' + c));
}

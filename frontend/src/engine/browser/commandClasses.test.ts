// The in-browser engine's gates hold back what the host's command table says they do: each
// command's rights class, whether maintenance holds it, what it publishes and which host may be
// sent it, read from the table's own rows.
import { describe, expect, it } from 'vitest';
import { commandClasses, commandFacts } from '../../wire/generated/commands';

// The table's rows, one list per area.
const areas = import.meta.glob<string>('../../../../core/protocol/catalogue/*_rows.hpp', {
  query: '?raw',
  import: 'default',
  eager: true,
});
const catalogue = Object.values(areas).join('\n');

// VELK_COMMAND(X, name, number(…), variant(…), args(…), answer(…), rights(…), notice(…), since(…), desk(…),
// formula(…), snapshot(…), finds(…), page(…), handler(…)), over as many lines as the row takes.
const rowPattern =
  /\bVELK_COMMAND\(X, (\w+), number\(\d+\), variant\(\w+\), args\(\w+\), answer\(\w+\), rights\((\w+)\), notice\((\w+)\), since\(v(\d+)_(\d+)_(\d+)\), desk\(\w+\), formula\((\w+)\), snapshot\((?:\w+|one\(\w+\))\), finds\((\w+)\), page\((?:\w+|call\([^)]*\))\), handler\(\w+\)\)/gm;
const rows = [...catalogue.replace(/\s*\\\n\s*/g, ' ').matchAll(rowPattern)].map(([, name, rights, notice, major, minor, patch, formula, finds]) => ({
  name: name!,
  rights: rights!,
  notice: notice!,
  since: [Number(major), Number(minor), Number(patch)],
  formula: formula === 'table',
  finds: finds!,
}));
const named = (pick: (r: (typeof rows)[number]) => boolean) =>
  rows
    .filter(pick)
    .map((r) => r.name)
    .sort();
const factsWhere = (pick: (f: (typeof commandFacts)[keyof typeof commandFacts]) => boolean) =>
  Object.entries(commandFacts)
    .filter(([, f]) => pick(f))
    .map(([name]) => name)
    .sort();

describe("the in-browser engine's command classes", () => {
  it('reads every row of the host command table, one row per command the page knows', () => {
    expect(rows.map((r) => r.name).sort()).toEqual(Object.keys(commandFacts).sort());
    expect(Object.keys(commandClasses).sort()).toEqual(Object.keys(commandFacts).sort());
  });

  it("gates each command by the host's rights class", () => {
    const gated = (cls: string) =>
      Object.entries(commandClasses)
        .filter(([, c]) => c === cls)
        .map(([name]) => name)
        .sort();
    expect(gated('schema')).toEqual(named((r) => ['schema_change', 'maintenance'].includes(r.rights)));
    expect(gated('type_check')).toEqual(named((r) => r.rights === 'type_check'));
    expect(gated('styles')).toEqual(named((r) => r.rights === 'style_change'));
    expect(gated('administer')).toEqual(named((r) => r.rights.startsWith('people_')));
    expect(gated('read_table')).toEqual(named((r) => r.rights === 'table_read'));
    expect(gated('change_table')).toEqual(named((r) => ['table_change', 'record_lock'].includes(r.rights)));
    expect(gated('open')).toEqual(named((r) => r.rights.startsWith('open_')));
  });

  it('holds back during maintenance what the host holds back', () => {
    expect(factsWhere((f) => f.held)).toEqual(named((r) => ['schema_change', 'table_change', 'record_lock', 'style_change'].includes(r.rights)));
  });

  it('publishes the news the host publishes, and sends no host older than the row allows', () => {
    for (const r of rows) {
      const facts = commandFacts[r.name as keyof typeof commandFacts];
      expect(facts.notice, r.name).toBe(r.notice);
      expect(facts.since, r.name).toEqual(r.since);
      expect(facts.formula, r.name).toBe(r.formula);
      expect(facts.finds, r.name).toBe(r.finds);
    }
  });
});

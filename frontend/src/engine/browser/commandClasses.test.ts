// The in-browser engine's gates hold back what the host's command table says they do: each
// command's rights class and whether maintenance holds it, read from the table itself.
import { describe, expect, it } from 'vitest';
import catalogue from '../../../../core/protocol/command_catalogue.hpp?raw';
import { commandClasses } from '../generated/commands';
import { heldInMaintenance, peopleChanging, schemaChanging } from './commandClasses';

// X(name, Variant, Args, answer, rights class, notice, handler)
const rows = [...catalogue.matchAll(/^\s*X\((\w+), \w+, \w+, \w+, (\w+), (\w+), \w+\)/gm)].map(([, name, rights, notice]) => ({
  name: name!,
  rights: rights!,
  notice: notice!,
}));
const named = (pick: (r: (typeof rows)[number]) => boolean) =>
  rows
    .filter(pick)
    .map((r) => r.name)
    .sort();
const sorted = (set: ReadonlySet<string>) => [...set].sort();

describe("the in-browser engine's command classes", () => {
  it('reads every row of the host command table', () => expect(rows).toHaveLength(109));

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
    expect(gated('change_table')).toEqual(named((r) => r.rights === 'table_change'));
    expect(gated('open')).toEqual(named((r) => r.rights.startsWith('open_')));
  });

  it('holds back during maintenance what the host holds back', () => {
    expect(sorted(heldInMaintenance)).toEqual(named((r) => ['schema_change', 'table_change', 'style_change'].includes(r.rights)));
  });

  it('publishes the news the host publishes', () => {
    expect(sorted(schemaChanging)).toEqual(named((r) => r.notice === 'schema_changed'));
    expect(sorted(peopleChanging)).toEqual(named((r) => r.notice === 'people_changed'));
  });
});

import { describe, expect, it } from 'vitest';
import type { Style } from '../../wire/generated/commands';
import { builtInTemplates } from './builtIn/index';
import { styleLookDifferences } from './styleLook';
import type { AppTemplate } from './template';
import { templateCounts, templateTexts, templateWords, translateTemplate } from './translate';

const others = ['de', 'el', 'es', 'fr', 'it', 'ja', 'pl', 'pt-BR'];
const byKey = (key: string) => builtInTemplates.find((t) => t.key === key)!;
const lower = (names: string[]) => names.map((n) => n.trim().toLowerCase());
const repeated = (names: string[]) => lower(names).filter((n, i, all) => all.indexOf(n) !== i);

describe('the built-in templates', () => {
  it('are the ten, in order, each with the parts it promises and its first report and worksheet pinned', () => {
    const shape = builtInTemplates.map((t) => [
      t.key,
      t.tables.length,
      t.joins.length,
      templateCounts(t),
      t.reports!.map((r) => !!r.pin),
      t.queries!.map((q) => !!q.pin),
    ]);
    const c = (forms: number, reports: number, tables = 2) => ({ tables, forms, reports, finds: 2, queries: 1 });
    const pins = (n: number) => [true, ...Array(n - 1).fill(false)];
    expect(shape).toEqual([
      ['customers', 2, 1, c(2, 2), pins(2), [true]],
      ['inventory', 2, 1, c(2, 2), pins(2), [true]],
      ['jobs', 3, 2, c(3, 2, 3), pins(2), [true]],
      ['membership', 2, 1, c(2, 2), pins(2), [true]],
      ['crm', 3, 2, c(3, 2, 3), pins(2), [true]],
      ['assets', 2, 1, c(2, 2), pins(2), [true]],
      ['property', 4, 3, c(3, 3, 4), pins(3), [true]],
      ['sales', 3, 2, c(2, 2, 3), pins(2), [true]],
      ['parts', 3, 2, c(2, 2, 3), pins(2), [true]],
      ['donors', 3, 2, c(3, 3, 3), pins(3), [true]],
    ]);
    for (const t of builtInTemplates)
      expect([t.styles, t.grids, t.macros, t.variables, t.messages]).toEqual([undefined, undefined, undefined, undefined, undefined]);
  });

  it('name only what they make: fields of their tables, their joins and finds', () => {
    const problems: string[] = [];
    for (const t of builtInTemplates) {
      const fields = (table: string) => t.tables.find((x) => x.name === table)?.fields.map((f) => f.name) ?? [];
      const check = (table: string, names: string[], where: string) => {
        for (const n of names) if (!fields(table).includes(n)) problems.push(`${t.key} ${where}: ${table} › ${n}`);
      };
      const farOf = (join: string, table: string) => {
        const j = t.joins.find((x) => x.name === join);
        return j ? (j.from[0] === table ? j.to[0]! : j.from[0]!) : `no join ${join}`;
      };
      for (const j of t.joins) {
        check(j.from[0]!, j.from.slice(1), `join ${j.name}`);
        check(j.to[0]!, j.to.slice(1), `join ${j.name}`);
      }
      for (const f of t.finds ?? [])
        check(
          f.table,
          f.where.map((w) => w[0] as string),
          `find ${f.name}`,
        );
      for (const f of t.forms ?? []) {
        check(
          f.table,
          f.rows.flat().map((cell) => (typeof cell === 'string' ? cell : cell[0])),
          `form ${f.name}`,
        );
        if (f.related) check(farOf(f.related.join, f.table), f.related.columns, `form ${f.name}`);
      }
      for (const r of t.reports ?? []) {
        check(
          r.table,
          [
            ...r.columns,
            ...(r.groupBy ? [r.groupBy] : []),
            ...(r.totals ?? []).map(([f]) => f),
            ...(r.sort ?? []).filter((p): p is string => typeof p === 'string'),
          ],
          `report ${r.name}`,
        );
        if (r.records && !t.finds?.some((f) => f.name === r.records && f.table === r.table)) problems.push(`${t.key} report ${r.name}: find ${r.records}`);
      }
      for (const q of t.queries ?? []) check(q.table, [...q.groupBy, ...q.summaries.map(([f]) => f)], `worksheet ${q.name}`);
    }
    expect(problems).toEqual([]);
  });
});

describe('word catalogs', () => {
  const words = [...new Set(builtInTemplates.flatMap(templateTexts))];

  it('hold exactly the words of the ten templates, none left empty or untranslated in full', () => {
    expect(words).toHaveLength(282);
    for (const language of others) {
      const catalog = templateWords(language)!;
      expect(Object.keys(catalog).sort(), language).toEqual([...words].sort());
      expect(
        Object.entries(catalog).filter(([, v]) => v.trim() === '' || v !== v.trim()),
        language,
      ).toEqual([]);
      // Short words may stay the same (a "Demo", a "Status"); the sentences never do.
      expect(
        builtInTemplates.filter((t) => catalog[t.description] === t.description).map((t) => t.key),
        language,
      ).toEqual([]);
    }
  });

  it('have no catalog for English or an unknown language, and translating into them changes nothing', () => {
    for (const code of ['en', 'xx', 'pt', 'toString', '']) {
      expect(templateWords(code)).toBeNull();
      expect(translateTemplate(byKey('customers'), code)).toBe(byKey('customers'));
    }
  });

  it('translate names, choices and bracketed names, leaving keys, tests, summaries and numbers', () => {
    const de = translateTemplate(byKey('customers'), 'de');
    expect([de.key, de.name, de.tables[0]!.name, de.tables[0]!.fields[0]!.name]).toEqual(['customers', 'Kundenverwaltung', 'Kunden', 'Kundennummer']);
    expect(de.tables[1]!.fields.find((f) => f.name === 'Art')!.oneOf).toContain('Anruf');
    expect(de.finds![0]).toEqual({ table: 'Kunden', name: 'Aktive Kunden', where: [['Aktiv', 'is', true]] });
    expect(de.queries![0]).toMatchObject({ name: 'Kundenkontakte nach Art', groupBy: ['Art'], summaries: [['Datum', 'count']] });
    expect(de.reports![1]!.sort).toEqual(['Wiedervorlage am']);
    expect(translateTemplate(byKey('inventory'), 'de').tables[0]!.fields.at(-1)!.formula).toBe('SUMOF([Lagerbewegungen], [Veränderung])');
    expect(translateTemplate(byKey('sales'), 'de').tables[2]!.fields.at(-1)!.formula).toBe('[Menge] * [Einzelpreis]');
    expect(translateTemplate(byKey('inventory'), 'de').reports![1]!.sort).toEqual(['Datum', true]);
    expect(translateTemplate(byKey('parts'), 'ja').finds![0]!.where).toEqual([['在庫数量', 'at_most', 0]]);
    expect(translateTemplate(byKey('customers'), 'ja').tables[1]!.fields.at(-1)!.name).toBe('フォローアップ日');
  });

  it('leave a text missing from the catalog in English inside a translated template', () => {
    const own: AppTemplate = {
      key: 'k',
      name: 'Customer Manager',
      description: 'Not a word of ours',
      tables: [{ name: 'Customers', fields: [{ name: 'Shoe size', type: { kind: 'integer' }, formula: '[Shoe size] + [Customer number]' }] }],
      joins: [],
    };
    const de = translateTemplate(own, 'de');
    expect([de.name, de.description, de.tables[0]!.name, de.tables[0]!.fields[0]!.name, de.tables[0]!.fields[0]!.formula]).toEqual([
      'Kundenverwaltung',
      'Not a word of ours',
      'Kunden',
      'Shoe size',
      '[Shoe size] + [Kundennummer]',
    ]);
    expect(templateCounts(own)).toEqual({ tables: 1, forms: 0, reports: 0, finds: 0, queries: 0 });
  });

  // A translated template still builds only when its names stay apart and every bracketed name still
  // names one of its fields or joins.
  it.each(others)('keep every translated template whole in %s', (language) => {
    const problems: string[] = [];
    for (const t of builtInTemplates.map((b) => translateTemplate(b, language))) {
      const at = (what: string, names: string[]) => {
        for (const n of repeated(names)) problems.push(`${t.key} ${what}: “${n}” twice`);
      };
      at(
        'tables',
        t.tables.map((x) => x.name),
      );
      at(
        'joins',
        t.joins.map((j) => j.name),
      );
      at(
        'reports',
        t.reports!.map((r) => r.name),
      );
      at(
        'worksheets',
        t.queries!.map((q) => q.name),
      );
      for (const table of t.tables) {
        at(
          `${table.name} fields`,
          table.fields.map((f) => f.name),
        );
        at(
          `${table.name} finds`,
          t.finds!.filter((f) => f.table === table.name).map((f) => f.name),
        );
        at(
          `${table.name} forms`,
          t.forms!.filter((f) => f.table === table.name).map((f) => f.name),
        );
        const reachable = new Set([...t.tables.flatMap((x) => x.fields.map((f) => f.name)), ...t.joins.map((j) => j.name), ...t.tables.map((x) => x.name)]);
        for (const field of table.fields) {
          for (const [, name] of (field.formula ?? '').matchAll(/\[([^\]]+)\]/g)) if (!reachable.has(name!)) problems.push(`${t.key} ${field.name}: [${name}]`);
        }
        for (const field of table.fields) at(`${table.name} › ${field.name} choices`, field.oneOf ?? []);
      }
      // A find compares a field with the translated form of one of its own choices.
      for (const f of t.finds!) {
        const table = t.tables.find((x) => x.name === f.table)!;
        for (const [name, , value] of f.where) {
          const choices = table.fields.find((x) => x.name === name)?.oneOf;
          if (typeof value === 'string' && choices && !choices.includes(value)) problems.push(`${t.key} find ${f.name}: ${value}`);
        }
      }
    }
    expect(problems).toEqual([]);
  });
});

describe('how a kept style looks different', () => {
  const style = (more: Partial<Style>): Style => ({ name: 'Heading', size_pt: 14, bold: true, italic: false, align: 'left', color: '#1F2937', ...more });

  it.each([
    ['nothing but the colour’s letter case', style({}), style({ color: '#1f2937' }), [[], []]],
    [
      'size and boldness',
      style({}),
      style({ size_pt: 18, bold: false }),
      [
        [
          ['designer.templates.look.size', { size: 14 }],
          ['designer.templates.look.bold', {}],
        ],
        [
          ['designer.templates.look.size', { size: 18 }],
          ['designer.templates.look.regular', {}],
        ],
      ],
    ],
    [
      'slant, alignment and colour',
      style({ italic: true }),
      style({ align: 'center', color: '#FF0000' }),
      [
        [
          ['designer.templates.look.italic', {}],
          ['designer.templates.look.left', {}],
          ['designer.templates.look.colour', { colour: '#1f2937' }],
        ],
        [
          ['designer.templates.look.upright', {}],
          ['designer.templates.look.center', {}],
          ['designer.templates.look.colour', { colour: '#ff0000' }],
        ],
      ],
    ],
  ] as const)('%s', (_, ours, theirs, expected) => {
    expect(styleLookDifferences(ours, theirs)).toEqual(expected);
  });
});

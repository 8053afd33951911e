import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { SaidError } from '../../engine/errors';
import type { AppTemplate } from './template';
import { limits, readTemplateFile, templateVersion, writeTemplateFile } from './templateFile';

const small: AppTemplate = {
  key: 'club',
  name: 'Club',
  description: 'Members and their visits.',
  tables: [
    {
      name: 'Members',
      fields: [
        { name: 'Name', type: { kind: 'text', max_len: 80 } },
        { name: 'Joined', type: { kind: 'date' }, starts: { default: 'today' } },
      ],
    },
    { name: 'Visits', fields: [{ name: 'Member', type: { kind: 'integer' }, required: true }] },
  ],
  joins: [{ name: 'Member visits', from: ['Members', '_id'], to: ['Visits', 'Member'] }],
  finds: [{ table: 'Members', name: 'Recent', where: [['Joined', 'not_empty']] }],
};

const file = (extra: Record<string, unknown>) => JSON.stringify({ format: 'velkora-template', version: 1, ...JSON.parse(writeTemplateFile(small)), ...extra });

function refusal(text: string): { key: string; params: unknown } | null {
  try {
    readTemplateFile(text);
    return null;
  } catch (failure) {
    expect(failure).toBeInstanceOf(SaidError);
    return { key: (failure as SaidError).key, params: (failure as SaidError).params };
  }
}

const fields = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `F${i}`, type: { kind: 'text' } }));
const tables = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `T${i}`, fields: fields(1) }));

describe('template files', () => {
  it('write a template with the lowest version, two spaces a level and a line feed, and read it back equal', () => {
    const text = writeTemplateFile(small);
    expect(text.endsWith('}\n')).toBe(true);
    expect(text.split('\n')[1]).toBe('  "format": "velkora-template",');
    expect(Object.keys(JSON.parse(text)).slice(0, 4)).toEqual(['format', 'version', 'key', 'name']);
    expect(JSON.parse(text).version).toBe(1);
    expect(readTemplateFile(text)).toEqual(small);
  });

  it.each([
    ['a grid', { grids: [{ table: 'Members', name: 'G', columns: [] }] }, 6],
    [
      'a grid and a numbered field',
      {
        grids: [{ table: 'Members', name: 'G', columns: [] }],
        tables: [{ name: 'T', fields: [{ name: 'N', type: { kind: 'integer' }, counts: { start: 1, step: 1 } }] }],
      },
      7,
    ],
    ['a message table', { messages: [{}] }, 8],
    [
      'a find comparing with a variable',
      { finds: [{ table: 'T', name: 'F', where: [], exact: { requests: [{ criteria: [{ field: 'N', test: 'is', value: null, variable: 'V' }] }] } }] },
      7,
    ],
    [
      'a find whose value reads "variable"',
      {
        finds: [
          { table: 'T', name: 'F', where: [], exact: { requests: [{ criteria: [{ field: 'N', test: 'is', value: { type: 'text', value: 'variable' } }] }] } },
        ],
      },
      1,
    ],
    ['a field shown its own way', { tables: [{ name: 'T', fields: [{ name: 'N', type: { kind: 'number' }, shown: { separator: true } }] }] }, 5],
    ['a macro finding again', { macros: [{ table: 'T', name: 'M', steps: [{ step: 'find_again' }] }] }, 3],
    [
      'a form field read through a join',
      { forms: [{ table: 'T', name: 'F', rows: [], exact: { name: 'F', width: 96, items: [{ item: 'field', field: 'N', via: 'J' }] } }] },
      3,
    ],
  ])('take the version of %s', (_, extra, version) => {
    expect(templateVersion({ ...small, ...(extra as Partial<AppTemplate>) })).toBe(version);
  });

  it.each([
    ['not JSON', '{"format":', 'notJson', undefined],
    ['not an object', 'null', 'notTemplate', undefined],
    ['another format', JSON.stringify({ format: 'other', version: 1 }), 'notOurs', undefined],
    ['a newer version', file({ version: 9 }), 'newer', { version: '9' }],
    ['a version written as text', file({ version: '3' }), 'newer', { version: '3' }],
    ['a blank name', file({ name: '  ' }), 'noName', undefined],
    ['no tables', file({ tables: [] }), 'noTables', undefined],
    ['too many tables', file({ tables: tables(limits.tables + 1) }), 'tooMany.tables', { limit: 200 }],
    ['too many fields', file({ tables: [{ name: 'Wide', fields: fields(limits.fields + 1) }] }), 'tooMany.fields', { limit: 500, table: 'Wide' }],
    ['a table without fields', file({ tables: [{ name: 'T' }] }), 'badTable', undefined],
    ['a field without a type', file({ tables: [{ name: 'T', fields: [{ name: 'A' }] }] }), 'badField', { table: 'T' }],
    [
      'a field twice',
      file({
        tables: [
          {
            name: 'T',
            fields: [
              { name: 'A', type: { kind: 'text' } },
              { name: ' a ', type: { kind: 'text' } },
            ],
          },
        ],
      }),
      'duplicateField',
      { table: 'T', field: ' a ' },
    ],
    [
      'a table twice',
      file({
        tables: [
          { name: 'Customers', fields: fields(1) },
          { name: ' customers ', fields: fields(1) },
        ],
      }),
      'duplicateTable',
      { table: ' customers ' },
    ],
    ['too many joins', file({ joins: Array.from({ length: limits.joins + 1 }, () => ({})) }), 'tooMany.joins', { limit: 500 }],
    ['too many styles', file({ styles: Array.from({ length: limits.styles + 1 }, () => ({})) }), 'tooMany.styles', { limit: 200 }],
    ['too many forms', file({ forms: Array.from({ length: limits.forms + 1 }, () => ({})) }), 'tooMany.forms', { limit: 1000 }],
    [
      'a certificate with a text size',
      file({ reports: [{ name: 'C', exact: { text_pt: 12, layout: { layout: 'certificate' } } }] }),
      'badTextSize',
      { report: 'C', low: 6, high: 24 },
    ],
    [
      'a text size out of range',
      file({ reports: [{ exact: { name: 'R', text_pt: 30, layout: { layout: 'list' } } }] }),
      'badTextSize',
      { report: 'R', low: 6, high: 24 },
    ],
  ])('refuse %s before anything is built', (_, text, key, params) => {
    const got = refusal(text);
    expect(got?.key).toBe(`templateRefusal.file.${key}`);
    if (params) expect(got?.params).toEqual(params);
  });

  it('refuse a text longer than the limit without reading it', () => {
    expect(refusal(' '.repeat(limits.characters + 1))?.key).toBe('templateRefusal.file.tooLarge');
  });

  it('read a file without joins, or with joins of another shape, as a template without joins, and without a key as "file"', () => {
    const { key: _key, joins: _joins, ...rest } = JSON.parse(file({}));
    expect(readTemplateFile(JSON.stringify(rest))).toMatchObject({ key: 'file', joins: [] });
    expect(readTemplateFile(file({ joins: 'none' })).joins).toEqual([]);
    expect(readTemplateFile(file({ reports: [{ exact: { text_pt: null, layout: { layout: 'certificate' } } }] })).reports).toHaveLength(1);
  });

  it('refuse random and mutated files with a key, or read them within the limits, never throwing anything else', () => {
    const json = fc.jsonValue({ maxDepth: 4 });
    const mutated = fc.record({
      format: fc.oneof(fc.constant('velkora-template'), fc.string()),
      version: fc.oneof(fc.integer({ min: -2, max: 12 }), fc.string(), fc.constant(null)),
      name: fc.oneof(fc.string(), json),
      tables: fc.oneof(
        json,
        fc.array(
          fc.record({
            name: fc.oneof(fc.string({ maxLength: 3 }), json),
            fields: fc.oneof(
              json,
              fc.array(fc.record({ name: fc.string({ maxLength: 2 }), type: fc.oneof(json, fc.record({ kind: fc.string() })) }), { maxLength: 4 }),
            ),
          }),
          { maxLength: 4 },
        ),
      ),
      joins: json,
      reports: fc.oneof(
        json,
        fc.array(fc.record({ name: fc.string(), exact: fc.record({ text_pt: json, layout: fc.record({ layout: fc.constantFrom('certificate', 'list') }) }) }), {
          maxLength: 2,
        }),
      ),
    });
    const texts = fc.oneof(
      fc.string(),
      json.map((v) => JSON.stringify(v)),
      mutated.map((v) => JSON.stringify(v)),
      mutated.map((v) => JSON.stringify(v).slice(0, -3)),
    );
    fc.assert(
      fc.property(texts, (text) => {
        try {
          const template = readTemplateFile(text);
          expect(template.name.trim()).not.toBe('');
          expect(template.tables.length).toBeGreaterThan(0);
          expect(template.tables.length).toBeLessThanOrEqual(limits.tables);
          for (const table of template.tables) expect(table.fields.length).toBeLessThanOrEqual(limits.fields);
        } catch (failure) {
          if (!(failure instanceof SaidError)) throw failure;
          expect(failure.key.startsWith('templateRefusal.file.')).toBe(true);
        }
      }),
      { numRuns: 500 },
    );
  });
});

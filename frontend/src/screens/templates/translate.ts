// A template in the page's language: every text a person reads goes through the language's word
// catalog; keys, types, tests, summaries, numbers and whole records given exactly stay as they are.
import type { AppTemplate, TemplateFind, TemplateForm, TemplateReport } from './template';
import de from './words/de.json';
import el from './words/el.json';
import es from './words/es.json';
import fr from './words/fr.json';
import it from './words/it.json';
import ja from './words/ja.json';
import pl from './words/pl.json';
import ptBR from './words/pt-BR.json';

export type WordCatalog = Readonly<Record<string, string>>;

const catalogs: Record<string, WordCatalog> = { de, el, es, fr, it, ja, pl, 'pt-BR': ptBR };

/** The word catalog of a language, or null for English and for a language without one. */
export function templateWords(language: string): WordCatalog | null {
  return Object.hasOwn(catalogs, language) ? catalogs[language]! : null;
}

type Word = (text: string) => string;

/** Names in square brackets inside a formula, each put through `word`; the rest is left. */
export const mapBracketed = (formula: string, word: Word) => formula.replace(/\[([^\]]+)\]/g, (_, name: string) => `[${word(name)}]`);

function mapFind(find: TemplateFind, word: Word): TemplateFind {
  const where = find.where.map(([field, test, ...rest]) => [word(field as string), test, ...rest.map((v) => (typeof v === 'string' ? word(v) : v))]);
  return { ...find, table: word(find.table), name: word(find.name), where };
}

function mapForm(form: TemplateForm, word: Word): TemplateForm {
  const out: TemplateForm = {
    ...form,
    table: word(form.table),
    name: word(form.name),
    rows: form.rows.map((row) => row.map((cell) => (typeof cell === 'string' ? word(cell) : [word(cell[0]), word(cell[1])]))),
  };
  if (form.heading !== undefined) out.heading = word(form.heading);
  if (form.related) out.related = { join: word(form.related.join), columns: form.related.columns.map(word) };
  return out;
}

function mapReport(report: TemplateReport, word: Word): TemplateReport {
  const out: TemplateReport = { ...report, table: word(report.table), name: word(report.name), columns: report.columns.map(word) };
  for (const key of ['folder', 'groupBy', 'records'] as const) if (report[key] !== undefined) out[key] = word(report[key]);
  if (report.totals) out.totals = report.totals.map(([field, summary]) => [word(field), summary]);
  if (report.sort) out.sort = report.sort.map((part) => (typeof part === 'string' ? word(part) : part));
  return out;
}

/** The template with every text a person reads put through `word`, every structure kept. */
export function mapTemplateWords(template: AppTemplate, word: Word): AppTemplate {
  const out: AppTemplate = {
    ...template,
    name: word(template.name),
    description: word(template.description),
    tables: template.tables.map((table) => ({
      ...table,
      name: word(table.name),
      ...(table.folder === undefined ? {} : { folder: word(table.folder) }),
      ...(table.uniqueTogether ? { uniqueTogether: table.uniqueTogether.map((group) => group.map(word)) } : {}),
      fields: table.fields.map((field) => ({
        ...field,
        name: word(field.name),
        ...(field.oneOf ? { oneOf: field.oneOf.map(word) } : {}),
        ...(field.formula === undefined ? {} : { formula: mapBracketed(field.formula, word) }),
      })),
    })),
    joins: template.joins.map((join) => ({ ...join, name: word(join.name), from: join.from.map(word), to: join.to.map(word) })),
  };
  if (template.finds) out.finds = template.finds.map((f) => mapFind(f, word));
  if (template.forms) out.forms = template.forms.map((f) => mapForm(f, word));
  if (template.reports) out.reports = template.reports.map((r) => mapReport(r, word));
  if (template.queries) {
    out.queries = template.queries.map((q) => ({
      ...q,
      table: word(q.table),
      name: word(q.name),
      groupBy: q.groupBy.map(word),
      summaries: q.summaries.map(([field, summary]) => [word(field), summary]),
    }));
  }
  return out;
}

/** The template in a language: its texts replaced through the language's catalog, where it has them. */
export function translateTemplate(template: AppTemplate, language: string): AppTemplate {
  const words = templateWords(language);
  if (!words) return template;
  return mapTemplateWords(template, (text) => (Object.hasOwn(words, text) ? words[text]! : text));
}

/** Every text of the template a person reads, once each, in the order the template holds them. */
export function templateTexts(template: AppTemplate): string[] {
  const seen = new Set<string>();
  mapTemplateWords(template, (text) => {
    if (text !== '_id') seen.add(text);
    return text;
  });
  return [...seen];
}

export interface TemplateCounts {
  tables: number;
  forms: number;
  reports: number;
  finds: number;
  queries: number;
}

export const templateCounts = (template: AppTemplate): TemplateCounts => ({
  tables: template.tables.length,
  forms: template.forms?.length ?? 0,
  reports: template.reports?.length ?? 0,
  finds: template.finds?.length ?? 0,
  queries: template.queries?.length ?? 0,
});

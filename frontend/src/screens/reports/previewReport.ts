// The report the preview prints: what Browse shows now, as a certificate of its form or a list of its grid.
import type { FieldDef } from '../../wire/protocol';
import type { Find, Form, Report, SortBy } from '../../wire/generated/commands';

export interface BrowseShows {
  table: string;
  tableName: string;
  fields: readonly FieldDef[];
  form: Form | null;
  /** The grid's columns in order, or null when no grid is chosen. */
  gridColumns: readonly string[] | null;
  find: Find | null;
  sort: readonly SortBy[];
}

/** Forms wider than 96 units (768 px) and wider than tall print on their side. */
export function formLiesOnItsSide(form: Form): boolean {
  const width = Math.max(0, ...form.items.map((i) => i.at.x + i.at.w));
  const height = Math.max(0, ...form.items.map((i) => i.at.y + i.at.h));
  return width > 96 && width > height;
}

export function previewReport(shows: BrowseShows): Report {
  const base = {
    name: shows.tableName,
    table: shows.table,
    title: null,
    records: shows.find ? { records: 'only' as const, value: shows.find } : { records: 'all' as const },
    found_set: false,
    every_record: false,
    sort: [...shows.sort],
    parameters: [],
    text_pt: null,
    web_template: null,
  };
  if (shows.form) {
    // Items that read through relationships are left out of the run; the sheets still draw the whole form.
    const form = { ...shows.form, items: shows.form.items.filter((i) => !((i.item === 'field' && i.via) || i.item === 'related')) };
    return {
      ...base,
      page: { paper: 'a4', orientation: formLiesOnItsSide(shows.form) ? 'landscape' : 'portrait', margin_mm: 15 },
      layout: { layout: 'certificate', form },
    };
  }
  const known = new Set(shows.fields.map((f) => f.ident));
  const idents = shows.gridColumns ? shows.gridColumns.filter((c) => known.has(c)) : shows.fields.map((f) => f.ident);
  return {
    ...base,
    page: { paper: 'a4', orientation: 'landscape', margin_mm: 15 },
    layout: { layout: 'list', columns: idents.map((field) => ({ via: null, field, heading: null, width: 2 })), group_by: null, totals: [] },
  };
}

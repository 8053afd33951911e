// The checks a crosstab design passes against its table before it is saved or run, first failure
// first, after tidying what the host tidies: a row total of "total" is the same as none, and
// headings are trimmed, an empty one counting as none.
import type { FieldDef, FieldType, Layout, Summary, TableDef, Total } from '../../../wire/generated/commands';
import { groupedNumber } from './crosstabLimits';
import { invalid, refuse, said } from '../value/refusals';

type Crosstab = Extract<Layout, { layout: 'crosstab' }>;

export const MOST_LAST_COLUMNS = 40;
const MOST_MORE_TOTALS = 7;
const MOST_INNER_LEVELS = 3;

const trimmedOrNone = (text: string | null | undefined): string | null => {
  const t = text?.trim() ?? '';
  return t === '' ? null : t;
};

const tidyTotal = (t: Total): Total => ({ ...t, label: trimmedOrNone(t.label) });

/** The crosstab as the host keeps and runs it. */
export function tidyCrosstab(l: Crosstab): Crosstab {
  const out: Crosstab = { ...l, cell: tidyTotal(l.cell) };
  out.more = (l.more ?? []).map(tidyTotal);
  if (out.row_totals === 'total') out.row_totals = null;
  out.average_label = trimmedOrNone(l.average_label);
  return out;
}

/** Whether the summary may total a field of that type, as the host judges it. */
export const summaryFits = (summary: Summary, field: FieldDef): boolean => typeGives(summary, field.field_type);

/** The summaries a type can give: counting always, adding up only numbers, least and greatest anything but long text. */
export function typeGives(summary: Summary, type: FieldType): boolean {
  const kind = type.kind;
  if (summary === 'count') return true;
  if (summary === 'sum' || summary === 'average') return kind === 'integer' || kind === 'number' || kind === 'decimal';
  return kind !== 'memo';
}

export function reportField(table: TableDef, ident: string): FieldDef {
  const field = table.fields.find((f) => f.ident === ident);
  if (field) return field;
  refuse(
    invalid(
      `this report reads a field that is no longer in '${table.display_name}' \u2014 take it out of the report, or add the field back`,
      said('design.reportFieldGone', { table: table.display_name }),
    ),
  );
}

export function checkTotal(table: TableDef, total: Total): void {
  const field = reportField(table, total.field);
  if (!summaryFits(total.summary, field)) {
    refuse(invalid(`'${field.display_name}' cannot be totalled that way`, said('design.cannotTotal', { field: field.display_name })));
  }
}

/** Refuses a crosstab its table cannot run, with the host's texts and keys. */
export function checkCrosstab(l: Crosstab, table: TableDef): void {
  const inner = l.across_inner ?? [];
  if (l.last_columns != null) {
    const n = l.last_columns;
    if (n < 1 || n > MOST_LAST_COLUMNS) {
      const most = String(MOST_LAST_COLUMNS);
      refuse(
        invalid(
          `A crosstab can show the last 1 to ${most} columns across, not ${groupedNumber(n)}. Type a number from 1 to ${most}.`,
          said('design.crosstabLastColumns', { count: String(n), most }),
        ),
      );
    }
    if (inner.length > 0) {
      refuse(
        invalid(
          'This crosstab shows only its last columns. That needs one field across the top. Remove the other fields across the top, or untick Show only the last columns.',
          said('design.crosstabLastNeedsOneLevel'),
        ),
      );
    }
  }
  if ((l.more ?? []).length > MOST_MORE_TOTALS) {
    const most = String(MOST_MORE_TOTALS + 1);
    refuse(invalid(`a crosstab can show at most ${most} totals in each cell`, said('design.crosstabTooManyTotals', { most })));
  }
  if ((l.down_inner ?? []).length > MOST_INNER_LEVELS || inner.length > MOST_INNER_LEVELS) {
    const most = String(MOST_INNER_LEVELS + 1);
    refuse(invalid(`a crosstab can have at most ${most} fields down the side, and at most ${most} across the top`, said('design.crosstabTooDeep', { most })));
  }
  const levels = [l.down, ...(l.down_inner ?? []), l.across, ...inner];
  levels.forEach((ident, i) => {
    const field = reportField(table, ident);
    if (levels.slice(0, i).includes(ident)) {
      refuse(
        invalid(
          `'${field.display_name}' is in this crosstab twice \u2014 a field can be one level only, down the side or across the top`,
          said('design.crosstabFieldTwice', { field: field.display_name }),
        ),
      );
    }
  });
  checkTotal(table, l.cell);
  for (const t of l.more ?? []) checkTotal(table, t);
}

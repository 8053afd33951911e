// The checks a report design passes against its table before it is saved or run, first failure
// first, as the host makes them; on the way the name is trimmed, the margin and list column
// widths brought into range and a crosstab tidied, and the checked copy is what is kept.
import type { Layout, Report, TableDef } from '../../../wire/generated/commands';
import { checkCrosstab, checkTotal, reportField, tidyCrosstab } from './crosstabCheck';
import { invalid, refuse, said } from '../value/refusals';
import { checkFormDefinition } from '../designs/formCheck';
import { checkFindOnTable } from '../designs/findCheck';

const MOST_QUESTIONS = 6;
const WIDEST_REPORT_COLUMN = 12;
const WIDEST_MARGIN_MM = 50;
const LARGEST_LABEL_MM = 1000;
const SMALLEST_TEXT_PT = 6;
const LARGEST_TEXT_PT = 24;

/** A refusal in English with the message the page words it by. */
function refused(text: string, key: string, params: Record<string, string> = {}): never {
  refuse(invalid(text, said(key, params)));
}

const numericKind = (kind: string) => kind === 'integer' || kind === 'number' || kind === 'decimal';

function checkList(l: Extract<Layout, { layout: 'list' }>, table: TableDef): Layout {
  if (l.columns.length === 0) refused('a list report needs at least one column', 'design.listNeedsColumn');
  const columns = l.columns.map((c) => {
    if (!c.via) reportField(table, c.field);
    return { ...c, width: Math.min(Math.max(c.width, 1), WIDEST_REPORT_COLUMN) };
  });
  if (l.group_by) reportField(table, l.group_by);
  for (const t of l.totals) checkTotal(table, t);
  return { ...l, columns };
}

function checkCertificate(l: Extract<Layout, { layout: 'certificate' }>, report: Report, table: TableDef): Layout {
  for (const item of l.form.items) {
    if (item.item !== 'field' || !item.via) continue;
    refuse(
      invalid(
        `'${item.field}' on the certificate '${report.name}' is read through '${item.via}', and a certificate prints the fields of its own table. Put the related field on a form instead.`,
        said('design.certificateReach', { field: item.field, report: report.name, name: item.via }),
      ),
    );
  }
  return { ...l, form: checkFormDefinition(l.form, table) };
}

const sensibleMm = (mm: number, aboveZero: boolean) => Number.isFinite(mm) && mm <= LARGEST_LABEL_MM && (aboveZero ? mm > 0 : mm >= 0);

function checkLabels(l: Extract<Layout, { layout: 'labels' }>): void {
  if (l.text.trim() === '') refused('a label needs some wording \u2014 field names in braces, like {Name}', 'design.labelNeedsWording');
  const s = l.sheet;
  if (s.columns === 0 || s.rows === 0) refused('a sheet of labels needs at least one column and one row', 'design.labelSheetEmpty');
  const sizes = sensibleMm(s.label_w_mm, true) && sensibleMm(s.label_h_mm, true);
  const places = [s.margin_top_mm, s.margin_left_mm, s.gap_x_mm, s.gap_y_mm].every((mm) => sensibleMm(mm, false));
  if (!sizes || !places) refused("a label sheet's measurements have to be sensible millimetres", 'design.labelSheetSizes');
}

function checkChart(l: Extract<Layout, { layout: 'chart' }>, table: TableDef): void {
  reportField(table, l.label);
  checkTotal(table, l.cell);
  const field = reportField(table, l.cell.field);
  const ordered = l.cell.summary === 'least' || l.cell.summary === 'greatest';
  if (ordered && !numericKind(field.field_type.kind)) {
    const least = l.cell.summary === 'least';
    refused(
      `a chart needs numbers to draw \u2014 count records, or total or average a numeric field. The ${least ? 'least' : 'greatest'} of '${field.display_name}' is not a number.`,
      least ? 'design.chartLeastNotNumber' : 'design.chartGreatestNotNumber',
      { field: field.display_name },
    );
  }
}

function checkLayout(report: Report, table: TableDef): Layout {
  const l = report.layout;
  switch (l.layout) {
    case 'list':
      return checkList(l, table);
    case 'certificate':
      return checkCertificate(l, report, table);
    case 'labels':
      checkLabels(l);
      return l;
    case 'letter':
      if (l.text.trim() === '') refused('a letter needs some wording \u2014 field names in braces, like {Name}', 'design.letterNeedsWording');
      return l;
    case 'crosstab': {
      const tidied = tidyCrosstab(l);
      checkCrosstab(tidied, table);
      return tidied;
    }
    case 'chart':
      checkChart(l, table);
      return l;
  }
}

function checkQuestions(report: Report, table: TableDef): void {
  if (report.parameters.length > MOST_QUESTIONS)
    refused(`a report can ask at most ${MOST_QUESTIONS} questions`, 'design.tooManyQuestions', { most: String(MOST_QUESTIONS) });
  for (const p of report.parameters) {
    const ask = p.ask.trim();
    if (ask === '') refused('a question needs some words to ask', 'design.questionNeedsWords');
    const field = table.fields.find((f) => f.ident === p.field);
    if (!field) {
      refused(
        `the question '${ask}' asks about a field that is no longer in '${table.display_name}' \u2014 take the question out, or ask it about another field`,
        'design.questionFieldGone',
        { ask, table: table.display_name },
      );
    }
    const kind = field.field_type.kind;
    const ordering = p.test === 'at_least' || p.test === 'at_most' || p.test === 'more_than' || p.test === 'less_than';
    if (ordering && kind === 'boolean')
      refused(`'${field.display_name}' is yes-or-no, so more and less mean nothing \u2014 ask it as 'is'`, 'design.questionYesNoOrdered', {
        field: field.display_name,
      });
    if (p.test === 'contains' && kind !== 'text' && kind !== 'memo') {
      refused(`'${field.display_name}' is not text, so an answer cannot be contained in it \u2014 ask it as 'is'`, 'design.questionNotText', {
        field: field.display_name,
      });
    }
  }
}

/** The report as it runs: refused as the host refuses it, or its checked copy. */
export function checkReport(given: Report, table: TableDef): Report {
  const name = given.name.trim();
  if (name === '') refuse(invalid('a report needs a name', said('design.reportNeedsName')));
  // Written this way so that a margin that is not a number lands at 0 too.
  let margin = given.page.margin_mm;
  if (!(margin >= 0)) margin = 0;
  if (margin > WIDEST_MARGIN_MM) margin = WIDEST_MARGIN_MM;
  const report: Report = { ...given, name, page: { ...given.page, margin_mm: margin } };
  report.layout = checkLayout(report, table);
  for (const s of report.sort) reportField(table, s.field);
  if (report.records.records === 'only') checkFindOnTable(report.records.value, table);
  checkQuestions(report, table);
  return report;
}

/** What saving checks besides: a text size is a whole number of points in range, and none on a certificate. */
export function checkReportTextSize(report: Report): void {
  const t = report.text_pt;
  if (t == null) return;
  if (!(t >= SMALLEST_TEXT_PT && t <= LARGEST_TEXT_PT) || Math.trunc(t) !== t) {
    refuse(
      invalid(
        `the text of '${report.name}' has to be between ${SMALLEST_TEXT_PT} and ${LARGEST_TEXT_PT} points`,
        said('design.reportTextSize', { name: report.name, low: String(SMALLEST_TEXT_PT), high: String(LARGEST_TEXT_PT) }),
      ),
    );
  }
  if (report.layout.layout === 'certificate') {
    refuse(
      invalid(
        `'${report.name}' is a certificate, and its wording wears named styles \u2014 it has no text size of its own`,
        said('design.certificateTextSize', { name: report.name }),
      ),
    );
  }
}

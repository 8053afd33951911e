// The crosstab of a web page: the key and notes above it, and its grid of heading rows and figure rows.
import type { Translate } from '../../i18n';
import {
  crosstabAcrossHeads,
  crosstabAverageLabel,
  crosstabCellFigures,
  crosstabColumnCount,
  crosstabDownHeads,
  crosstabFigureShade,
  crosstabFigureText,
  crosstabHeadText,
  crosstabNotes,
  crosstabSideBySide,
  crosstabTotalCount,
  crosstabTotalName,
  isCrosstabTotalRow,
  type CrosstabTexts,
  type CrosstabView,
} from './crosstabView';
import type { Cell, GridHead, GridRow, Part } from './pageParts';

const range = (n: number) => Array.from({ length: n }, (_, i) => i);

/** The paragraphs before the grid and the grid itself. */
export function crosstabParts(view: CrosstabView, texts: CrosstabTexts, translate: Translate, separator: string): Part[] {
  const parts: Part[] = [];
  const side = crosstabSideBySide(view);
  const count = crosstabTotalCount(view);
  const names = view.totals.map((total) => crosstabTotalName(total, translate));
  if (count > 1 && side === 1) parts.push({ part: 'paragraph', text: translate('reports.cellKey', { totals: names.join(separator) }) });
  const notes = crosstabNotes(view, crosstabAverageLabel(view, translate), translate);
  if (notes !== '') parts.push({ part: 'paragraph', text: notes });

  const columns = range(crosstabColumnCount(view));
  const downLevels = Math.max(1, view.down.length);
  const head: GridHead[][] = crosstabAcrossHeads(view, columns).map((cells, level) => [
    { text: view.across[level]?.display_name ?? '', across: downLevels, down: 1, numeric: true, names_row: true },
    ...cells.map((cell) => {
      const across = cell.colspan * side;
      const h: GridHead = { text: crosstabHeadText(view, 'across', cell, texts), across, down: cell.rowspan, numeric: across === 1 };
      if (side > 1) h.starts_group = true;
      return h;
    }),
  ]);
  const fieldNames: GridHead[] = view.down.map((field) => ({ text: field.display_name }));
  if (side > 1) {
    for (const _ of columns) {
      void _;
      view.totals.forEach((total, i) => {
        const h: GridHead = { text: names[i]!, numeric: true };
        if (total.shade) h.shade = total.shade;
        if (i === 0) h.starts_group = true;
        fieldNames.push(h);
      });
    }
  } else fieldNames.push({ text: '', across: columns.length });
  head.push(fieldNames);

  const rowPositions = range(view.rows.length + 1);
  const sides = crosstabDownHeads(view, rowPositions);
  const rows: GridRow[] = rowPositions.map((row, at) => {
    const total = isCrosstabTotalRow(view, row);
    const shaded = total && view.rowShade !== null;
    const cells: Cell[] = [];
    for (const column of columns) {
      const figures = crosstabCellFigures(view, row, column);
      const textsOf = figures.map((figure, i) => crosstabFigureText(view, column, figure, i, texts));
      const shadeOf = (i: number) => (shaded ? null : crosstabFigureShade(view, row, i));
      if (side > 1) {
        textsOf.forEach((text, i) => {
          const cell: Cell = { text, link: null, span: 1 };
          if (i === 0) cell.starts_group = true;
          const shade = shadeOf(i);
          if (shade) cell.shade = shade;
          cells.push(cell);
        });
      } else if (count > 1) {
        const cell: Cell = { text: textsOf.join('\n'), link: null, span: 1 };
        if (!shaded && view.totals.some((t) => t.shade)) {
          cell.lines = textsOf.map((text, i) => {
            const shade = view.totals[i]?.shade;
            return shade ? { text, shade } : { text };
          });
        }
        cells.push(cell);
      } else {
        const cell: Cell = { text: textsOf[0] ?? '', link: null, span: 1 };
        const shade = shadeOf(0);
        if (shade) cell.shade = shade;
        cells.push(cell);
      }
    }
    const line: GridRow = {
      kind: total ? 'total' : 'record',
      heads: sides[at]!.map((cell) => ({ text: crosstabHeadText(view, 'down', cell, texts), across: cell.colspan, down: cell.rowspan })),
      cells,
    };
    if (shaded) line.shade = view.rowShade!;
    return line;
  });
  parts.push({ part: 'grid', head, rows });
  return parts;
}

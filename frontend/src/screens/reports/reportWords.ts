// The message families the reports screens build from parts (a summary, a test, a shade...).
const family = (prefix: string, names: readonly string[]) => names.map((n) => `${prefix}.${n}`);

export const reportFamilyKeys = [
  ...family('reports.summaries', ['count', 'sum', 'average', 'least', 'greatest']),
  ...family('reports.asks', ['is', 'contains', 'at_least', 'at_most', 'more_than', 'less_than']),
  ...family('reports.kinds', ['bar', 'line', 'pie']),
  ...family('reports.paper', ['a4', 'letter', 'legal']),
  ...family('reports.shades', ['yellow', 'green', 'blue', 'grey']),
  ...family('reports.rowTotals', ['total', 'average', 'both', 'neither']),
  ...family('reports', ['labelWidth', 'labelHeight', 'marginTop', 'marginLeft', 'gapX', 'gapY', 'downTheSide', 'acrossTheTop', 'downLevel', 'acrossLevel']),
  'home.unreadable',
];

// The shapes of a chart: where bars start and how wide they are, the points of a line, the slices of a pie.
export const chartColours = ['#2563eb', '#d97706', '#059669', '#dc2626', '#7c3aed', '#0891b2', '#be185d', '#65a30d'];

export function chartColour(i: number): string {
  return chartColours[i % chartColours.length]!;
}

function spanOf(figures: readonly number[]): { low: number; span: number } {
  const low = Math.min(0, ...figures);
  const high = Math.max(0, ...figures);
  return { low, span: high - low === 0 ? 1 : high - low };
}

/** Bars as fractions of the track: the zero line, and each bar's start and width (at least 0.5 %). */
export function barShapes(figures: readonly number[]): { zero: number; bars: { start: number; width: number }[] } {
  const { low, span } = spanOf(figures);
  return {
    zero: (0 - low) / span,
    bars: figures.map((f) => ({ start: (Math.min(f, 0) - low) / span, width: Math.max(Math.abs(f) / span, 0.005) })),
  };
}

/** The points of a line drawing 600 wide and 200 high. */
export function linePoints(figures: readonly number[]): { x: number; y: number }[] {
  const { low, span } = spanOf(figures);
  const n = figures.length;
  return figures.map((f, i) => ({ x: n === 1 ? 300 : (i * 600) / (n - 1), y: 200 - ((f - low) / span) * 200 }));
}

export type Slice = { kind: 'path'; d: string } | { kind: 'circle' };

/** Pie slices of radius 90 about (100, 100), clockwise from twelve o'clock; none when the sum is 0 or less. */
export function pieSlices(figures: readonly number[]): Slice[] {
  const sum = figures.reduce((a, b) => a + b, 0);
  if (!(sum > 0)) return [];
  const at = (angle: number) => {
    const r = ((angle - 90) * Math.PI) / 180;
    return `${(100 + 90 * Math.cos(r)).toFixed(3)} ${(100 + 90 * Math.sin(r)).toFixed(3)}`;
  };
  let from = 0;
  return figures.map((f) => {
    const angle = (f / sum) * 360;
    const start = from;
    from += angle;
    if (angle >= 359.999) return { kind: 'circle' as const };
    if (angle <= 0) return { kind: 'path' as const, d: '' };
    const large = angle > 180 ? 1 : 0;
    return { kind: 'path' as const, d: `M 100 100 L ${at(start)} A 90 90 0 ${large} 1 ${at(start + angle)} Z` };
  });
}

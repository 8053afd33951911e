// How two styles of the same name look different, told as message parts for the gallery's note on a
// style the database kept.
import type { Style } from '../../wire/generated/commands';

export type LookPart = [key: string, params: Record<string, string | number>];

/** The keys of the parts, listed for the catalogue checks. */
export const lookKeys = ['size', 'bold', 'regular', 'italic', 'upright', 'left', 'center', 'right', 'colour'].map((k) => `designer.templates.look.${k}`);

const align = (style: Style): LookPart => [`designer.templates.look.${style.align}`, {}];

/** Size, boldness, slant, alignment and colour (letter case ignored) where they differ: ours, then theirs. */
export function styleLookDifferences(ours: Style, theirs: Style): [LookPart[], LookPart[]] {
  const mine: LookPart[] = [];
  const other: LookPart[] = [];
  const differs = (a: LookPart, b: LookPart) => {
    mine.push(a);
    other.push(b);
  };
  const size = (s: Style): LookPart => ['designer.templates.look.size', { size: s.size_pt }];
  const bold = (s: Style): LookPart => [s.bold ? 'designer.templates.look.bold' : 'designer.templates.look.regular', {}];
  const italic = (s: Style): LookPart => [s.italic ? 'designer.templates.look.italic' : 'designer.templates.look.upright', {}];
  const colour = (s: Style): LookPart => ['designer.templates.look.colour', { colour: s.color.toLowerCase() }];
  if (ours.size_pt !== theirs.size_pt) differs(size(ours), size(theirs));
  if (ours.bold !== theirs.bold) differs(bold(ours), bold(theirs));
  if (ours.italic !== theirs.italic) differs(italic(ours), italic(theirs));
  if (ours.align !== theirs.align) differs(align(ours), align(theirs));
  if (ours.color.toLowerCase() !== theirs.color.toLowerCase()) differs(colour(ours), colour(theirs));
  return [mine, other];
}

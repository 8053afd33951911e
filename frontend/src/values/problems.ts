// Codes of the problems a typed value can have, shown under "grid.problem." + code.

export const problemCodes = [
  'notWhole',
  'notNumber',
  'notDecimal',
  'tooManyPlaces',
  'notYesNo',
  'notDate',
  'notTime',
  'notTimestamp',
  'tooBigWhole',
  'pointOrThousands',
] as const;

export type ProblemCode = (typeof problemCodes)[number];

export const problemKeys = [...problemCodes.map((c) => `grid.problem.${c}`), 'dates.notDate', 'dates.notTimestamp'];

/** The Yes and No words shown for booleans. */
export interface YesNo {
  yes: string;
  no: string;
}

export const plainYesNo: YesNo = { yes: 'Yes', no: 'No' };

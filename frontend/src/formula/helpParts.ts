// Where a formula is written, naming the section of the guide to formulas that explains it.
export const formulaHelpParts = ['calculated', 'rules', 'highlights', 'filters', 'steps'] as const;

export type FormulaHelpPart = (typeof formulaHelpParts)[number];

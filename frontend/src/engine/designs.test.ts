// Stored finds read back by the page with the case table the engine's reading shares.
import { describe, expect, it } from 'vitest';
import { dropVariablePlaceholders } from './designs';
import casesText from '../../../testdata/finds/variable_finds.json?raw';

type Rec = Record<string, unknown>;
const cases = (JSON.parse(casesText) as { cases: { name: string; stored: Rec; working: Rec }[] }).cases;

describe('dropVariablePlaceholders', () => {
  it('has cases to read', () => {
    expect(cases.length).toBeGreaterThan(0);
  });
  it.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    expect(dropVariablePlaceholders(c.stored)).toEqual(c.working);
  });
});

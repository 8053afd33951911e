// The kinds of a find criterion's test, by the value each takes, as the engine's Test declares them.
import type { Test, Value } from '../wire/generated/commands';

export type TestName = Test['test'];
/** The tests that compare text and take it as a plain string. */
export type TextTest = Extract<Test, { value: string }>['test'];
/** The tests that compare with one value of the field's type. */
export type ValueTest = Extract<Test, { value: Value }>['test'];

const textTests = new Set<TestName>(['contains', 'starts_with', 'ends_with', 'matches']);
const bareTests = new Set<TestName>(['empty', 'not_empty']);

export const isTextTest = (test: TestName): test is TextTest => textTests.has(test);
export const isValueTest = (test: TestName): test is ValueTest => !textTests.has(test) && !bareTests.has(test) && test !== 'between';
export const isBareTest = (test: TestName): test is Exclude<TestName, TextTest | ValueTest | 'between'> => bareTests.has(test);

// Every test the engine knows; the type makes the list whole.
const testNames: Record<TestName, true> = {
  is: true,
  is_not: true,
  less_than: true,
  at_most: true,
  more_than: true,
  at_least: true,
  between: true,
  contains: true,
  starts_with: true,
  ends_with: true,
  matches: true,
  empty: true,
  not_empty: true,
};

export const isTestName = (name: string): name is TestName => Object.hasOwn(testNames, name);

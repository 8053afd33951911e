import { describe, expect, it } from 'vitest';
import { matchListCount, placeMatch, rowsDoOf, stopsMostRows, type RowsDo } from './updateChoice';
import type { UpdateCheck, Updating } from './importRecords';

describe('choosing the fields to match on', () => {
  it.each([
    ['a field moved to a later list goes after the rest', ['code', 'name'], 1, 'code', ['name', 'code']],
    ['the only field chosen again in the next list stays first', ['code'], 1, 'code', ['code']],
    ['a field in an empty list is appended', ['code'], 3, 'name', ['code', 'name']],
    ['a field replaces the one in its list', ['a', 'b'], 0, 'c', ['c', 'b']],
    ['none empties that list', ['a', 'b', 'c'], 1, null, ['a', 'c']],
    ['none past the end changes nothing', ['a'], 2, null, ['a']],
    ['no more than four are kept', ['a', 'b', 'c', 'd'], 4, 'e', ['a', 'b', 'c', 'd']],
  ] as const)('%s', (_, list, place, field, expected) => {
    expect(placeMatch(list, place, field)).toEqual(expected);
  });

  it.each([
    [0, 1],
    [3, 4],
    [4, 4],
  ])('with %i fields chosen, %i lists are shown', (chosen, lists) => {
    expect(matchListCount(chosen)).toBe(lists);
  });

  it.each<[Updating | null, RowsDo]>([
    [null, 'add'],
    [{ match_on: ['a'], add_rest: false, empty_clears: false, read: null }, 'update'],
    [{ match_on: [], add_rest: true, empty_clears: true, read: null }, 'updateOrAdd'],
  ])('an update of %j makes the rows do %s', (update, rowsDo) => {
    expect(rowsDoOf(update)).toBe(rowsDo);
  });
});

describe('stops on most rows', () => {
  const check = (stopping: number, updated: number): UpdateCheck => ({
    updated,
    unchanged: 0,
    added: 0,
    unmatched: 0,
    blank: 0,
    stops: [],
    stops_more: 0,
    stopping_rows: stopping,
    reading: { file: '', records: [], choice: null },
  });
  it.each([
    [6, 4, true],
    [5, 5, false],
    [0, 0, false],
    [1, 0, true],
  ])('%i stopping rows beside %i others: %s', (stopping, others, most) => {
    expect(stopsMostRows(check(stopping, others))).toBe(most);
  });
});

import { describe, expect, it } from 'vitest';
import { foundLines, type FoundState } from './foundBox';
import { newRecord } from './newRecord';

const base: FoundState = {
  found: 3,
  tableTotal: 10,
  findName: null,
  relatedTo: null,
  leftOut: [],
  tableName: (table) => (table === 'firms' ? 'Firms' : table),
  listSeparator: ', ',
};
const related = { record: 'Acme', relationship: 'Staff', back: { table: 'firms', id: 4 } };

describe('the found box', () => {
  it('says only how many were found for an unnamed find', () => {
    expect(foundLines(base)).toEqual({ found: ['grid.found', { found: 3, total: 10 }], by: null, related: null, leftOut: null, backTo: null });
  });

  it('names the find, the related record and the variables left out, counting them', () => {
    const lines = foundLines({ ...base, findName: 'Late', relatedTo: related, leftOut: ['Town', 'Year'] });
    expect(lines.by).toEqual(['grid.foundBy', { name: 'Late' }]);
    expect(lines.related).toEqual(['grid.foundRelated', { record: 'Acme', name: 'Staff' }]);
    expect(lines.leftOut).toEqual(['variables.leftOut', { names: 'Town, Year', count: 2 }]);
  });

  it('offers the way back only when the related record says where it returns to', () => {
    expect(foundLines({ ...base, relatedTo: related }).backTo).toEqual(['grid.backTo', { record: 'Acme', table: 'Firms' }]);
    expect(foundLines({ ...base, relatedTo: { ...related, back: null } }).backTo).toBeNull();
  });
});

describe('the new-record action', () => {
  function steps(settles: boolean, sendingRounds = 0) {
    const done: string[] = [];
    let rounds = sendingRounds;
    return {
      done,
      steps: {
        sending: () => rounds > 0,
        settling: async () => {
          rounds--;
          done.push('waited');
        },
        settle: async () => {
          done.push('settled');
          return settles;
        },
        addDraft: () => {
          done.push('draft');
          return 'd1';
        },
      },
    };
  }

  it('waits for panel rows on their way and settles the current record before starting a record', async () => {
    const { done, steps: s } = steps(true, 2);
    expect(await newRecord(s)).toBe('d1');
    expect(done).toEqual(['waited', 'waited', 'settled', 'draft']);
  });

  it('starts nothing when a panel row of the current record is refused', async () => {
    const { done, steps: s } = steps(false);
    expect(await newRecord(s)).toBe('held');
    expect(done).toEqual(['settled']);
  });
});

import { describe, expect, it } from 'vitest';
import { translateIn } from '../../../i18n';
import { auditLine, positionOf } from './formLines';
import { audit as auditOf } from '../../../testing/records';
import { inZone } from '../../../ui/zoneTestKit';

const t = (key: string, params?: Record<string, string | number | bigint | null | undefined>) => translateIn('en', key, params);

describe('the form view record bar', () => {
  it.each([
    ['a record of a later page', { rows: 20, drafts: 0, offset: 100, total: 120, formIndex: 5 }, 'Record 106 of 120'],
    ['the second of three drafts', { rows: 7, drafts: 3, offset: 0, total: 7, formIndex: 8 }, 'New record 2 of 3 — not saved yet'],
    ['a record while a loop runs', { rows: 20, drafts: 0, offset: 0, total: 120, formIndex: 5, loop: { at: 3, count: 9 } }, 'Record 3 of 9'],
    ['the last of a million records', { rows: 2, drafts: 0, offset: 1_000_000, total: 1_000_002, formIndex: 1 }, 'Record 1,000,002 of 1,000,002'],
  ])('tells the place of %s', (_, place, said) => {
    const { key, params } = positionOf(place, 'en-US');
    expect(t(key, params)).toBe(said);
  });
});

describe('the audit line', () => {
  it.each([
    ['a record never changed', { created_by: 'Ann', created_at: '2026-03-01 09:00:00', updated_by: 'Ann', updated_at: '2026-03-01 09:00:00' }, 1],
    ['a record its maker changed later', { created_by: 'Ann', created_at: '2026-03-01 09:00:00', updated_by: 'Ann', updated_at: '2026-03-02 10:00:00' }, 2],
    [
      'a record somebody else changed at once',
      { created_by: 'Ann', created_at: '2026-03-01 09:00:00', updated_by: 'Bob', updated_at: '2026-03-01 09:00:00' },
      2,
    ],
    ['a record without audit columns', {}, 0],
  ])('for %s has %i parts', (_, audit, parts) => {
    const line = auditLine(auditOf(audit), t, 'en');
    expect(line === '' ? 0 : line.split(' · ').length).toBe(parts);
    if (parts > 0) expect(line.startsWith('Added by Ann, ')).toBe(true);
  });

  // Stored in UTC, told in the zone of the computer that shows it, in the region's 12 or 24 hours.
  it.each([
    ['UTC', 'en-US', 'May 16, 2026, 03:37 PM'],
    ['America/New_York', 'en-US', 'May 16, 2026, 11:37 AM'],
    ['Asia/Kolkata', 'en-GB', '16 May 2026, 21:07'],
    ['Pacific/Auckland', 'en-AU', '17 May 2026, 03:37 am'],
  ])('in %s tells the moment a record was added in that zone (%s)', (zone, region, when) => {
    const line = inZone(zone, () => auditLine(auditOf({ created_by: 'Ann', created_at: '2026-05-16 15:37:00' }), t, region));
    expect(line.replace(/\s/gu, ' ')).toBe(`Added by Ann, ${when}`);
  });
});

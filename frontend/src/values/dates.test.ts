import { describe, expect, it } from 'vitest';
import { hourMinute, mediumDate, mediumDateTime } from './dates';

describe('kept date formatters', () => {
  // One moment, read in several time zones and languages, each asked in turn: a formatter kept for one must never
  // serve another, so every answer matches a formatter made afresh.
  const moment = new Date(Date.UTC(2026, 11, 16, 2, 30));
  const date = { year: 'numeric', month: 'short', day: 'numeric' } as const;
  const time = { hour: '2-digit', minute: '2-digit' } as const;
  const fresh = (language: string, options: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat(language, options).format(moment);
  it.each([
    ['a date in UTC', () => mediumDate('en', moment), fresh('en', { ...date, timeZone: 'UTC' })],
    ['the same date in New York', () => mediumDate('en', moment, 'America/New_York'), fresh('en', { ...date, timeZone: 'America/New_York' })],
    ['the date in German', () => mediumDate('de', moment), fresh('de', { ...date, timeZone: 'UTC' })],
    ['a time in UTC', () => hourMinute('en', moment), fresh('en', { ...time, timeZone: 'UTC' })],
    ['the same time in Tokyo', () => hourMinute('en', moment, 'Asia/Tokyo'), fresh('en', { ...time, timeZone: 'Asia/Tokyo' })],
    ['a date and time in UTC', () => mediumDateTime('en', moment), fresh('en', { ...date, ...time, timeZone: 'UTC' })],
  ])('%s', (_, shown, expected) => {
    expect(shown()).toBe(expected);
    expect(shown()).toBe(expected);
  });

  it('tells the zones and languages apart', () => {
    expect(mediumDate('en', moment, 'America/New_York')).not.toBe(mediumDate('en', moment));
    expect(mediumDate('de', moment)).not.toBe(mediumDate('en', moment));
    expect(hourMinute('en', moment, 'Asia/Tokyo')).not.toBe(hourMinute('en', moment));
  });
});

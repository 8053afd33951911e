// Versions read as the engine reads them: both run the same case file.
import { describe, expect, it } from 'vitest';
import casesText from '../../../testdata/versions/desk_versions.json?raw';
import {
  compareDeskVersions,
  formatDeskVersion,
  parseDeskVersion,
  settleDeskVersion,
  settleHostVersion,
} from './versions';

type Cases = {
  parse: [string, [number, number, number] | null][];
  order: [string, string, number][];
  host: [string | null, string][];
  desk: [string | null, string][];
};
const cases = JSON.parse(casesText) as Cases;

describe('desk versions', () => {
  it.each(cases.parse)('parses %j', (text, want) => {
    expect(parseDeskVersion(text)).toEqual(want);
  });
  it.each(cases.order)('orders %s against %s', (a, b, want) => {
    expect(Math.sign(compareDeskVersions(parseDeskVersion(a)!, parseDeskVersion(b)!))).toBe(want);
  });
  it.each(cases.host)('takes a host that sent %j for %s', (sent, want) => {
    expect(formatDeskVersion(settleHostVersion(sent))).toBe(want);
  });
  it.each(cases.desk)('takes a desk that sent %j for %s', (sent, want) => {
    expect(formatDeskVersion(settleDeskVersion(sent))).toBe(want);
  });
  it('writes without leading zeros', () => {
    expect(formatDeskVersion(parseDeskVersion('01.07.05')!)).toBe('1.7.5');
  });
});

// Versions read as the engine reads them: both run the same case file.
import { describe, expect, it } from 'vitest';
import casesText from '../../../testdata/versions/desk_versions.json?raw';
import { compareDeskVersions, formatDeskVersion, parseDeskVersion, settleDeskVersion, settleHostVersion } from './versions';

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

import hostCasesText from '../../../testdata/versions/host_versions.json?raw';
import { minimumHostVersion, rewriteForOlderHost, type CommandJson } from './versions';

const hostCases = (JSON.parse(hostCasesText) as { cases: [string, CommandJson, string][] }).cases;

describe('minimumHostVersion', () => {
  it.each(hostCases)('%s', (_name, command, want) => {
    expect(formatDeskVersion(minimumHostVersion(command))).toBe(want);
  });
  it('turns a found-set run into a report on that find for a host before 1.7.0', () => {
    const found = { requests: [] };
    const run: CommandJson = { command: 'run_report', args: { answers: [], found, report: { name: 'R', found_set: true } } };
    expect(rewriteForOlderHost(run, parseDeskVersion('1.6.0')!)).toEqual({
      command: 'run_report',
      args: { answers: [], report: { name: 'R', found_set: false, records: { records: 'only', value: found } } },
    });
    expect(rewriteForOlderHost(run, parseDeskVersion('1.7.0')!)).toBe(run);
  });
});

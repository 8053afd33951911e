// A folder of messages brought in: read in slices of 100 at once when chosen, imported the same way with a stop
// between slices, and what the preview and the outcome say, group by group, at most 50 lines a list.
import { afterEach, describe, expect, it } from 'vitest';
import { tEnglish as t } from '../../i18n';
import type { Filed, MessageRead } from '../../wire/generated/commands';
import type { MailFilesAdapter } from '../../engine/host';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable, tableDef } from '../../testing/records';
import { relationships } from '../../app/relationships.svelte';
import { schema } from '../../app/schema.svelte';
import { messageOf } from '../../engine/said';
import { FolderBringIn } from './folderBringIn.svelte';
import { groupOf, outcomeOf, previewOf, type Wording } from './folderLines';

const setup = messageTable();
const files = (count: number) => Array.from({ length: count }, (_, i) => ({ name: `m${String(i).padStart(3, '0')}.eml`, size: 10 }));
const read = (over: Partial<MessageRead> = {}): MessageRead => ({
  name: 'a.eml',
  subject: 'Offer',
  from: 'ann@example.com',
  goes_on: [],
  already_on: [],
  ...over,
});
const ann: Filed = { id: 1, label: 'Ann' };
const bob: Filed = { id: 2, label: 'Bob' };
const refusal = { error: 'invalid', data: { message: 'x', said: { key: 'mail.notMessage', params: { name: 'b.msg' } } } } as const;

let rereads = 0;

/** A host whose folder picker answers `listing` and whose folder parts answer `part`. */
function host(listing: () => Promise<unknown>, part: MailFilesAdapter['folderPart']) {
  rereads = 0;
  const engine = fakeHost(
    {
      list_relationships: () => ({
        response: 'relationships',
        data: [
          {
            name: 'People mail',
            from: { table: 't_people', fields: ['code'] },
            to: { table: 't_mail', fields: ['f0'] },
            from_table_name: 'People',
            to_table_name: 'Mail',
            from_field_names: ['Code'],
            to_field_names: ['People Code'],
            to_many: 'several',
            from_many: 'one',
          },
        ],
      }),
      describe_table: () => ({
        response: 'table',
        data: tableDef({ ident: 't_people', display_name: 'People', fields: [{ ident: 'code', display_name: 'Customer code' }] }),
      }),
    },
    {
      mailFiles: { chooseFolder: listing as MailFilesAdapter['chooseFolder'], folderPart: part, openOriginal: async () => null },
      areas: { panels: { noticed: () => false, rereadAll: async () => void (rereads += 1) } },
    },
  );
  return engine;
}

afterEach(() => {
  resetHost();
  relationships.reset();
  schema.reset();
});

describe('bringing in a folder', () => {
  it('reads a chosen folder at once in slices of 100, counting 100, 200 and 250, then previews it', async () => {
    const listing = { folder: '/home/a/Mail', files: files(250), others: 1 };
    const seen: [number, boolean, number][] = [];
    const run: FolderBringIn = new FolderBringIn(setup);
    host(
      async () => listing,
      async (table, folder, names, file) => {
        expect([table, folder]).toEqual(['t_mail', '/home/a/Mail']);
        seen.push([names.length, file, run.done]);
        return names.map((name) => read({ name, goes_on: [ann] }));
      },
    );
    await run.choose();
    expect(seen).toEqual([
      [100, false, 0],
      [100, false, 100],
      [50, false, 200],
    ]);
    expect([run.phase, run.done, run.preview.length, run.focus?.on]).toEqual(['preview', 250, 250, 'import']);
    expect(run.preview[100]!.name).toBe('m100.eml');
    await run.run(true);
    expect(seen.slice(3).map(([n, file]) => [n, file])).toEqual([
      [100, true],
      [100, true],
      [50, true],
    ]);
    expect([run.phase, run.done, run.imported.length, run.stopped, run.focus?.on, rereads]).toEqual(['done', 250, 250, false, 'result', 1]);
  });

  it('stopped during the second slice of an import, files the two slices sent and never sends the third', async () => {
    const run = new FolderBringIn(setup);
    let calls = 0;
    host(
      async () => ({ folder: '/m', files: files(250), others: 0 }),
      async (_t, _f, names, file) => {
        if (file && ++calls === 2) expect(run.close()).toBe(false);
        return names.map((name) => read({ name, goes_on: [ann] }));
      },
    );
    await run.choose();
    await run.run(true);
    expect([calls, run.phase, run.stopped, run.imported.length, run.done]).toEqual([2, 'done', true, 200, 200]);
    expect(outcomeOf(wording(), run.imported, run.stopped).result).toBe(t('messages.folder.stopped', { count: '200', pluralBy: 200 }));
  });

  it('cancelled while reading, ends without a preview; closed in any phase but an import, closes', async () => {
    const run = new FolderBringIn(setup);
    host(
      async () => ({ folder: '/m', files: files(150), others: 0 }),
      async (_t, _f, names) => {
        expect(run.close()).toBe(true);
        return names.map((name) => read({ name }));
      },
    );
    await run.choose();
    expect([run.phase, run.preview, run.done]).toEqual(['reading', [], 100]);
  });

  it('a folder that cannot be read stays at the start with the error; a cancelled picker changes nothing', async () => {
    const denied = { error: 'invalid', data: { message: 'no', said: { key: 'messages.folderUnreadable', params: { folder: '/m' } } } };
    const run = new FolderBringIn(setup);
    host(
      () => Promise.reject(denied),
      async () => [],
    );
    await run.choose();
    expect([run.phase, run.chosen, run.problem]).toEqual(['start', null, denied]);
    host(
      async () => null,
      async () => [],
    );
    await run.choose();
    expect([run.phase, run.chosen, run.problem]).toEqual(['start', null, null]);
  });

  it('a refused slice keeps what was read before it, and shows why', async () => {
    const hidden = { error: 'invalid', data: { message: 'hidden', said: { key: 'messages.addressesHidden', params: { table: 'People' } } } };
    let calls = 0;
    const run = new FolderBringIn(setup);
    host(
      async () => ({ folder: '/m', files: files(250), others: 0 }),
      async (_t, _f, names) => {
        if (++calls === 2) throw hidden;
        return names.map((name) => read({ name }));
      },
    );
    await run.choose();
    expect([run.phase, run.preview.length, run.done, run.focus?.on]).toEqual(['preview', 100, 100, 'choose']);
    expect(messageOf(run.problem, t)).toBe(t('engine.messages.addressesHidden', { table: 'People' }));
  });

  it('a folder chosen again is read afresh, its preview in place of the last', async () => {
    const folders = [
      { folder: '/one', files: files(3), others: 0 },
      { folder: '/two', files: files(1), others: 0 },
    ];
    const run = new FolderBringIn(setup);
    host(
      async () => folders.shift(),
      async (_t, folder, names) => names.map((name) => read({ name: `${folder}/${name}` })),
    );
    await run.choose();
    expect(run.preview.map((r) => r.name)).toEqual(['/one/m000.eml', '/one/m001.eml', '/one/m002.eml']);
    await run.choose();
    expect([run.chosen?.folder, run.preview.map((r) => r.name)]).toEqual(['/two', ['/two/m000.eml']]);
  });

  it('an empty folder asks for nothing and previews nothing to import', async () => {
    let calls = 0;
    const run = new FolderBringIn(setup);
    host(
      async () => ({ folder: '/m', files: [], others: 4 }),
      async () => (calls++, []),
    );
    await run.choose();
    expect([calls, run.phase, run.focus?.on]).toEqual([0, 'preview', 'choose']);
    const shown = previewOf(wording(), run.preview);
    expect([shown.anyGoes, shown.summary, shown.sections.map((s) => s.heading)]).toEqual([false, null, ['No new message goes on a record']]);
  });

  it('names the fields that join the customers to their messages, for the lines about empty keys', async () => {
    host(
      async () => null,
      async () => [],
    );
    const run = new FolderBringIn(setup);
    await run.open();
    expect(run.keyField).toBe('Customer code');
  });
});

function wording(keyField = 'Code'): Wording {
  return { t, n: (c) => new Intl.NumberFormat('en-GB').format(c), separator: ', ', keyField, collator: new Intl.Collator('en') };
}

describe('what the dialog says of a folder', () => {
  it('sorts each message into one of five groups', () => {
    const reads = [
      read({ goes_on: [ann], already_on: [bob] }),
      read({ already_on: [bob], no_key: [ann] }),
      read({ no_key: [ann] }),
      read(),
      read({ goes_on: [ann], refused: refusal }),
    ];
    expect(reads.map(groupOf)).toEqual(['goes', 'already', 'noKey', 'nobody', 'refused']);
  });

  it('sums up the groups that have messages, and words each line with its subject, sender and records', () => {
    const reads = [
      read({ subject: ' Offer ', goes_on: [ann, bob], no_key: [{ id: 3, label: 'Cy' }] }),
      read({ subject: '', from: '', already_on: [bob] }),
      read({ subject: 'Hello', from: 'zed@example.net' }),
      read({ refused: refusal }),
    ];
    const shown = previewOf(wording(), reads);
    expect(shown.summary).toBe(
      '4 messages: 1 goes on records, 1 is in already, 1 matches no record, 1 can’t be read. Nothing is saved until you press Import.',
    );
    expect(shown.sections.map((s) => [s.group, s.heading])).toEqual([
      ['goes', '1 message goes on records'],
      ['already', '1 message is brought in already'],
      ['nobody', '1 message matches no record'],
      ['refused', '1 file can’t be read'],
    ]);
    const [goes, already, nobody, refused] = shown.sections;
    expect(goes!.items).toEqual([{ text: 'Offer, from ann@example.com → Ann, Bob', noKey: ['Not on Cy: it has nothing in Code.'] }]);
    expect(already!.items[0]!.text).toBe('(no subject), from an unknown sender → Bob');
    expect([nobody!.why, nobody!.items[0]!.text]).toEqual([t('messages.folder.nobodyWhy'), 'Hello, from zed@example.net']);
    expect(refused!.items[0]!.text).toBe(t('engine.mail.notMessage', { name: 'b.msg' }));
    expect(shown.anyGoes).toBe(true);
  });

  it('explains the key field before the messages that cannot go on their records', () => {
    const shown = previewOf(wording('Customer code'), [read({ no_key: [ann] }), read({ no_key: [bob] })]);
    const noKey = shown.sections.find((s) => s.group === 'noKey')!;
    expect([noKey.heading, noKey.why]).toEqual(['2 messages can’t go on their records', t('messages.folder.noKeyWhy', { field: 'Customer code' })]);
    expect(shown.anyGoes).toBe(false);
  });

  it('shows 50 of seventy refused files, then a line for the other 20', () => {
    const reads = Array.from({ length: 70 }, () => read({ refused: refusal }));
    const refused = previewOf(wording(), reads).sections.find((s) => s.group === 'refused')!;
    expect([refused.items.length, refused.more]).toEqual([50, 'and 20 more']);
    expect(outcomeOf(wording(), reads, false).refused.more).toBe('and 20 more');
  });

  it('lists the records that got messages by count, then by label, each record with no key once', () => {
    const cy: Filed = { id: 3, label: 'Cy' };
    const reads = [
      ...[1, 2, 3].map(() => read({ goes_on: [bob] })),
      ...[1, 2, 3].map(() => read({ goes_on: [ann] })),
      ...[1, 2, 3, 4].map(() => read({ goes_on: [cy], no_key: [{ id: 9, label: 'Di' }] })),
      read({ no_key: [{ id: 9, label: 'Di' }] }),
      read({ already_on: [ann] }),
      read({ goes_on: [ann], refused: refusal }),
    ];
    const outcome = outcomeOf(wording(), reads, false);
    expect([outcome.result, outcome.onRecords]).toEqual(['Brought in 10 messages.', 'They went on 3 records:']);
    expect(outcome.records.items).toEqual(['Cy: 4 messages', 'Ann: 3 messages', 'Bob: 3 messages']);
    expect(outcome.noKey.items).toEqual(['Not on Di: it has nothing in Code.']);
    expect(outcome.refused.items).toHaveLength(1);
  });

  it('says when nothing new was brought in, and writes counts as numbers of the locale', () => {
    const nothing = outcomeOf(wording(), [read({ already_on: [ann] })], false);
    expect([nothing.result, nothing.onRecords]).toEqual(['There was nothing new to bring in.', null]);
    const many = Array.from({ length: 1200 }, () => read({ goes_on: [ann] }));
    expect(outcomeOf(wording(), many, false).result).toBe('Brought in 1,200 messages.');
  });
});

// Mail files without the program: the stored demonstration folder stands for the folder picker, its
// files go to the engine by name, and an original is a download.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { browserMailFiles } from './browserMailFiles';

const files = [
  { name: 'a.eml', bytes: 'SGVsbG8=' }, // 8 characters: 6 bytes at most (the file holds 5)
  { name: 'b.eml', bytes: 'SGk=' },
  { name: 'c.msg', bytes: 'AAAAAAA' },
];

describe('mail files in a browser', () => {
  afterEach(() => {
    resetHost();
    vi.restoreAllMocks();
  });

  it('chooses no folder until one is stored, then the stored one with sizes from the Base64 lengths', async () => {
    const mail = browserMailFiles();
    expect(await mail.chooseFolder()).toBeNull();
    mail.setDemoFolder('/demo/Saved mail', files);
    expect(await mail.chooseFolder()).toEqual({
      folder: '/demo/Saved mail',
      files: [
        { name: 'a.eml', size: 6 },
        { name: 'b.eml', size: 3 },
        { name: 'c.msg', size: 5 },
      ],
      others: 0,
    });
  });

  it('reads or files the named files of the stored folder, on no record', async () => {
    const engine = fakeHost({
      read_messages: ({ files: sent }) => ({
        response: 'messages_read',
        data: sent.map((f) => ({ name: f.name, subject: '', from: '', goes_on: [], already_on: [] })),
      }),
      add_messages: ({ files: sent }) => ({
        response: 'messages_read',
        data: sent.map((f) => ({ name: f.name, subject: '', from: '', goes_on: [], already_on: [] })),
      }),
    });
    const mail = browserMailFiles();
    mail.setDemoFolder('/demo/Saved mail', files);
    const read = await mail.folderPart('t_mail', '/demo/Saved mail', ['c.msg', 'a.eml', 'gone.eml'], false);
    expect(read.map((r) => r.name)).toEqual(['a.eml', 'c.msg']);
    await mail.folderPart('t_mail', '/demo/Saved mail', ['b.eml'], true);
    expect(engine.named('read_messages')[0]!.args).toEqual({ table: 't_mail', files: [files[0], files[2]], record: null });
    expect(engine.named('add_messages')[0]!.args).toEqual({ table: 't_mail', files: [files[1]], record: null });
    // Another folder than the stored one holds nothing.
    await mail.folderPart('t_mail', '/elsewhere', ['a.eml'], false);
    expect(engine.named('read_messages')[1]!.args.files).toEqual([]);
  });

  it('offers an original as a download and says so', async () => {
    vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:original');
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const engine = fakeHost({ read_original: () => ({ response: 'original', data: { name: 'Offer.eml', bytes: 'SGVsbG8=' } }) });
    expect(await browserMailFiles().openOriginal('t_mail', 4)).toBe('downloaded');
    expect(engine.named('read_original')[0]!.args).toEqual({ table: 't_mail', id: 4 });
    expect(clicked).toHaveBeenCalledTimes(1);
  });
});

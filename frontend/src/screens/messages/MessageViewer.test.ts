// The message viewer opening a kept original: through the window's open_original where the desktop is
// there (a desk connected to a sharing host included), as a download in a browser, and the refusals shown.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tEnglish as t } from '../../i18n';
import { schema } from '../../app/schema.svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable, tableDef } from '../../testing/records';
import MessageViewer from './MessageViewer.svelte';
import { messages } from './messages.svelte';

const setup = messageTable();
const allParts = Object.values(setup.fields).map((ident) => ({ ident, display_name: ident }));

/** The viewer on message 41, its table's definition known with the given fields. */
function viewing(fields = allParts) {
  schema.remember(tableDef({ ident: 't_mail', display_name: 'People mail', fields }));
  messages.view(setup, 41, { subject: 'Our offer', from: 'ann@example.com', text: 'Hello' }, 3);
  render(MessageViewer);
}

const openButton = () => document.querySelector<HTMLButtonElement>('[data-test="message-open-original"]');

afterEach(() => {
  messages.closeViewer();
  schema.forget('t_mail');
  resetHost();
  vi.restoreAllMocks();
});

describe('opening a kept original from the viewer', () => {
  it('asks the window to open it with the system and says so', async () => {
    const asked: [string, number][] = [];
    const engine = fakeHost(
      {},
      {
        mailFiles: {
          chooseFolder: async () => null,
          folderPart: async () => [],
          openOriginal: async (table, id) => {
            asked.push([table, id]);
            return null;
          },
        },
      },
    );
    viewing();
    await fireEvent.click(openButton()!);
    await screen.findByText(t('messages.view.opened'));
    expect(asked).toEqual([['t_mail', 41]]);
    // The window reads the original itself, from its own engine or the sharing host: the page sends nothing.
    expect(engine.sent).toEqual([]);
    expect(openButton()!.disabled).toBe(false);
  });

  it.each([
    ['messages.noOriginal', 'engine.messages.noOriginal'],
    ['messages.originalHidden', 'engine.messages.originalHidden'],
  ])('shows the refusal %s in the alert area and no status', async (key, shown) => {
    fakeHost(
      {},
      {
        mailFiles: {
          chooseFolder: async () => null,
          folderPart: async () => [],
          openOriginal: () => Promise.reject({ error: 'invalid', data: { message: key, said: { key, params: {} } } }),
        },
      },
    );
    viewing();
    await fireEvent.click(openButton()!);
    await waitFor(() => expect(document.querySelector('[data-test="message-viewer-failure"]')?.textContent).toBe(t(shown)));
    expect(screen.queryByText(t('messages.view.opened'))).toBeNull();
  });

  it('downloads the original in a browser, releasing its address after ten seconds', async () => {
    const timers = vi.spyOn(globalThis, 'setTimeout');
    const made = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:original');
    const released = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
    const engine = fakeHost({ read_original: () => ({ response: 'original', data: { name: 'Our offer.eml', bytes: 'SGVsbG8=' } }) }, { mailFiles: null });
    viewing();
    await fireEvent.click(openButton()!);
    await screen.findByText(t('messages.view.downloaded'));
    expect(engine.named('read_original')[0]!.args).toEqual({ table: 't_mail', id: 41 });
    expect([made.mock.calls.length, clicked.mock.calls.length]).toEqual([1, 1]);
    const later = timers.mock.calls.filter(([, delay]) => delay === 10_000);
    expect(later).toHaveLength(1);
    expect(released).not.toHaveBeenCalled();
    (later[0]![0] as () => void)();
    expect(released).toHaveBeenCalledWith('blob:original');
  });

  it('is not offered when the role hides a part of the message', () => {
    fakeHost({}, { mailFiles: { chooseFolder: async () => null, folderPart: async () => [], openOriginal: async () => null } });
    viewing(allParts.filter((f) => f.ident !== setup.fields.attachments));
    expect(openButton()).toBeNull();
  });
});

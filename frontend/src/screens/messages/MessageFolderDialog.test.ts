// The folder dialog as drawn: it opens on the choose button, reads the chosen folder at once, previews the groups,
// imports with a stop, and closes only between imports.
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { tick } from 'svelte';
import type { MessageRead } from '../../wire/generated/commands';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messageTable } from '../../testing/records';
import { relationships } from '../../app/relationships.svelte';
import MessageFolderDialog from './MessageFolderDialog.svelte';
import { messages } from './messages.svelte';

const ann = { id: 1, label: 'Ann' };
const read = (name: string, over: Partial<MessageRead> = {}): MessageRead => ({
  name,
  subject: `About ${name}`,
  from: 'ann@example.com',
  goes_on: [],
  already_on: [],
  ...over,
});

let release: (() => void) | null = null;

function opened(answer: (names: string[], file: boolean) => MessageRead[], holdImport = false) {
  fakeHost(
    { list_relationships: () => ({ response: 'relationships', data: [] }) },
    {
      mailFiles: {
        chooseFolder: async () => ({
          folder: '/home/a/Mail',
          files: [
            { name: 'a.eml', size: 1 },
            { name: 'b.eml', size: 1 },
          ],
          others: 0,
        }),
        folderPart: async (_t, _f, names, file) => {
          if (file && holdImport) await new Promise<void>((go) => (release = go));
          return answer(names, file);
        },
        openOriginal: async () => null,
      },
    },
  );
  messages.bringIn(messageTable());
  render(MessageFolderDialog);
}

const button = (test: string) => document.querySelector<HTMLButtonElement>(`[data-test="message-folder-${test}"]`);
const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};

afterEach(() => {
  cleanup();
  messages.forget();
  relationships.reset();
  resetHost();
  release = null;
});

describe('the folder dialog', () => {
  it('starts on the choose button, reads the chosen folder at once, and previews where each message goes', async () => {
    opened((names) => names.map((n) => read(n, n === 'a.eml' ? { goes_on: [ann] } : {})));
    await settle();
    expect(document.activeElement).toBe(button('choose'));
    expect(button('choose')!.textContent!.trim()).toBe('Choose a folder…');
    expect(button('import')).toBeNull();
    await fireEvent.click(button('choose')!);
    expect(await screen.findByText('2 messages: 1 goes on records, 1 matches no record. Nothing is saved until you press Import.')).toBeInTheDocument();
    expect(screen.getByText('/home/a/Mail holds 2 messages.')).toBeInTheDocument();
    expect(screen.getByText('About a.eml, from ann@example.com → Ann')).toBeInTheDocument();
    expect(button('choose')!.textContent!.trim()).toBe('Choose another folder…');
    expect(button('close')!.textContent).toBe('Cancel');
    await settle();
    expect(document.activeElement).toBe(button('import'));
  });

  it('keeps Import disabled when no message would go on a record', async () => {
    opened((names) => names.map((n) => read(n, { already_on: [ann] })));
    await fireEvent.click(button('choose')!);
    await screen.findByText('2 messages are brought in already');
    expect(button('import')!.disabled).toBe(true);
  });

  it('while importing, Close reads Stop and only stops; the dialog then shows what was brought in', async () => {
    opened((names) => names.map((n) => read(n, { goes_on: [ann] })), true);
    await fireEvent.click(button('choose')!);
    await screen.findByText('2 messages go on records');
    await fireEvent.click(button('import')!);
    await settle();
    expect(button('close')!.textContent).toBe('Stop');
    expect(button('choose')).toBeNull();
    await fireEvent.keyDown(document.querySelector('[role="dialog"]')!, { key: 'Escape' });
    expect(messages.folderFor).not.toBeNull();
    release!();
    expect(await screen.findByText('Brought in 2 messages.')).toBeInTheDocument();
    expect(screen.getByText('Ann: 2 messages')).toBeInTheDocument();
    expect(button('close')!.textContent).toBe('Close');
    await fireEvent.click(button('close')!);
    expect(messages.folderFor).toBeNull();
  });
});

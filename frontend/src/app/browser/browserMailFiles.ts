// Mail files for a page without the program (browser mode and the gallery): there is no folder picker
// and no system program to open an original with, so a folder is one a demonstration stored, its files
// go to the engine as a drop's would, and an original is offered as a download.
import type { MailFilesAdapter } from '../../engine/host';
import type { MessageFolderListing } from '../../wire/generated/windowCommands';
import type { MessageFile } from '../../wire/generated/commands';
import { engineClient } from '../../engine/client';
import { base64ToBytes } from '../../values/base64';

/** How long a downloaded original's address stays valid: long enough for the browser to start saving it. */
const DOWNLOAD_ADDRESS_MS = 10_000;

export interface BrowserMailFiles extends MailFilesAdapter {
  /** Stores the folder the next choice answers: its name and its files, contents in Base64. */
  setDemoFolder(folder: string, files: readonly MessageFile[]): void;
}

export function browserMailFiles(): BrowserMailFiles {
  let stored: { folder: string; files: readonly MessageFile[] } | null = null;
  return {
    setDemoFolder(folder, files) {
      stored = { folder, files: [...files] };
    },
    async chooseFolder(): Promise<MessageFolderListing | null> {
      if (!stored) return null;
      // A Base64 text of n characters holds at most three quarters of n bytes.
      const files = stored.files.map((f) => ({ name: f.name, size: Math.floor((f.bytes.length * 3) / 4) }));
      return { folder: stored.folder, files, others: 0 };
    },
    async folderPart(table, folder, names, file) {
      const wanted = new Set(names);
      const files = stored && stored.folder === folder ? stored.files.filter((f) => wanted.has(f.name)) : [];
      return engineClient().call(file ? 'add_messages' : 'read_messages', { table, files: [...files], record: null });
    },
    async openOriginal(table, id) {
      downloadOriginal(await engineClient().call('read_original', { table, id }));
      return 'downloaded';
    },
  };
}

/** Offers a kept original to the browser as a download under its own name. */
export function downloadOriginal(original: { name: string; bytes: string }): void {
  const blob = new Blob([base64ToBytes(original.bytes) as BlobPart], { type: 'message/rfc822' });
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = original.name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_ADDRESS_MS);
}

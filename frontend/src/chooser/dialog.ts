// What the browser file chooser talks about with the program: the dialog waiting, a folder's
// contents, and the answer to a choice; plus the words it shows for them.

export type DialogKind = 'save' | 'open' | 'folder';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface Place {
  name: string;
  path: string;
}

/** The dialog waiting under the chooser's nonce. */
export interface DialogView {
  kind: DialogKind;
  filters: DialogFilter[];
  folder: string;
  file_name: string;
  places: Place[];
}

export interface FolderListing {
  folder: string;
  parent: string | null;
  folders: string[];
  files: string[];
}

/**
 * A path when the program took the choice; a folder when the text typed names one to show next;
 * otherwise why not, and whether a save would replace a file.
 */
export interface ChoiceAnswer {
  path: string | null;
  message: string;
  exists: boolean;
  folder?: string | null;
}

export function titleOf(kind: DialogKind): string {
  return kind === 'save' ? 'Save as' : kind === 'open' ? 'Open a file' : 'Choose a folder';
}

export function actionOf(kind: DialogKind): string {
  return kind === 'save' ? 'Save' : kind === 'open' ? 'Open' : 'Choose this folder';
}

/** "Databases (*.vlk)"; the filters joined by "; ". */
export function filterLine(filters: DialogFilter[]): string {
  return filters.map((f) => `${f.name} (${f.extensions.map((e) => (e === '*' ? '*' : `*.${e}`)).join(', ')})`).join('; ');
}

/** The nonce the chooser's address carries, or null. */
export function nonceOf(search: string): string | null {
  const nonce = new URLSearchParams(search).get('nonce');
  return nonce && /^[0-9a-f]{16,}$/.test(nonce) ? nonce : null;
}

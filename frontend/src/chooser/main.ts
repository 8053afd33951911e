// The browser file chooser: a document of its own origin that the page opens in a window. The
// person picks a folder and a file name here, and this document alone hands the choice to the
// program, which grants the file the way a desktop file dialog would.
import '../app.css';
import { actionOf, filterLine, nonceOf, titleOf, type ChoiceAnswer, type DialogView, type FolderListing } from './dialog';
import { readablePath } from '../wire/pathText';

// Runs only in the chooser's document (the page's tests load every module).
const root = document.getElementById('chooser') ?? document.createElement('main');
const nonce = nonceOf(location.search);
let answered = false;

function element<K extends keyof HTMLElementTagNameMap>(tag: K, attributes: Record<string, string> = {}, text = ''): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
  if (text) e.textContent = text;
  return e;
}

function button(text: string, onclick: () => void, kind = 'btn'): HTMLButtonElement {
  const b = element('button', { type: 'button', class: kind }, text);
  b.addEventListener('click', onclick);
  return b;
}

function ended(text: string): void {
  answered = true;
  root.replaceChildren(element('p', { role: 'status' }, text));
  window.close();
}

async function post(path: string, body: unknown): Promise<Response> {
  return fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

async function cancel(): Promise<void> {
  if (answered || !nonce) return;
  answered = true;
  await post('/cancel', { nonce }).catch(() => undefined);
  ended('Nothing was chosen. You can close this window.');
}

async function start(): Promise<void> {
  if (!nonce) return ended('This chooser has no dialog to answer.');
  const asked = await fetch(`/dialog?nonce=${nonce}`);
  if (asked.status !== 200) return ended('This chooser is no longer waiting for an answer. You can close this window.');
  const dialog = (await asked.json()) as DialogView;
  document.title = `Velkora — ${titleOf(dialog.kind)}`;

  const heading = element('h1', {}, titleOf(dialog.kind));
  const places = element('nav', { class: 'flex flex-wrap gap-1.5', 'aria-label': 'Places' });
  const where = element('p', { class: 'mono break-all', 'data-test': 'chooser-folder' });
  const up = button('Up', () => void show(listing?.parent ?? ''));
  const list = element('ul', {
    class: 'max-h-72 overflow-auto divide-y divide-slate-200 rounded border border-slate-200 bg-white dark:bg-slate-900',
    'aria-label': 'Folder contents',
  });
  const nameLabel = element('label', { class: 'label', for: 'chooser-name' }, dialog.kind === 'folder' ? 'Folder' : 'File name');
  const typing = element('p', { class: 'hint', id: 'chooser-typing' }, 'A name in this folder, or a full path such as /home/…; a folder typed here is opened.');
  const name = element('input', { id: 'chooser-name', class: 'field mono', autocomplete: 'off', 'aria-describedby': 'chooser-typing' });
  name.value = dialog.file_name;
  const filters = element('p', { class: 'hint' }, filterLine(dialog.filters));
  const problem = element('p', { class: 'alert hidden', role: 'alert' });
  const choose = button(actionOf(dialog.kind), () => void submit(false), 'btn btn-primary');
  const replace = button('Replace it', () => void submit(true), 'btn btn-danger hidden');
  const actions = element('div', { class: 'flex justify-end gap-2' });
  actions.append(
    replace,
    button('Cancel', () => void cancel()),
    choose,
  );
  root.replaceChildren(heading, places, element('div', { class: 'flex items-center gap-2' }), list, nameLabel, name, typing, filters, problem, actions);
  root.children[2]!.append(up, where);
  for (const place of dialog.places) places.append(button(place.name, () => void show(place.path)));

  let listing: FolderListing | null = null;
  // The file last picked from the list: its name as the program carries it, and as the box shows it.
  let picked: { carried: string; shown: string } | null = null;

  function say(text: string, replacing = false): void {
    problem.textContent = text;
    problem.classList.toggle('hidden', text === '');
    replace.classList.toggle('hidden', !replacing);
  }

  async function show(folder: string): Promise<void> {
    if (!folder) return;
    const answer = await fetch(`/folder?nonce=${nonce}&folder=${encodeURIComponent(folder)}`);
    if (answer.status !== 200) return say(await answer.text());
    listing = (await answer.json()) as FolderListing;
    picked = null;
    say('');
    where.textContent = readablePath(listing.folder);
    up.disabled = listing.parent === null;
    list.replaceChildren();
    for (const folderName of listing.folders) {
      const item = element('li');
      const inside = listing.folder.endsWith('/') ? `${listing.folder}${folderName}` : `${listing.folder}/${folderName}`;
      item.append(button(`📁 ${readablePath(folderName)}`, () => void show(inside), 'btn btn-quiet w-full justify-start'));
      list.append(item);
    }
    for (const fileName of listing.files) {
      const item = element('li');
      const shown = readablePath(fileName);
      const pick = button(
        shown,
        () => {
          picked = { carried: fileName, shown };
          name.value = shown;
        },
        'btn btn-quiet w-full justify-start mono',
      );
      pick.addEventListener('dblclick', () => void submit(false));
      item.append(pick);
      list.append(item);
    }
  }

  async function submit(replacing: boolean): Promise<void> {
    if (!listing) return;
    // A name picked from the list goes back as it came, whatever bytes it has; a typed one as typed.
    const typed = picked && name.value === picked.shown ? picked.carried : name.value;
    const answer = await post('/choose', { nonce, folder: listing.folder, name: typed, replace: replacing });
    const result = (await answer.json().catch(() => ({ path: null, message: 'the program did not answer', exists: false }))) as ChoiceAnswer;
    if (answer.status === 200 && result.path) return ended(`Chosen: ${readablePath(result.path)}. You can close this window.`);
    if (answer.status === 200 && result.folder) {
      name.value = '';
      await show(result.folder);
      name.focus();
      return;
    }
    if (answer.status === 404) return ended(result.message);
    say(result.message, result.exists);
  }

  name.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') void submit(false);
    if (event.key === 'Escape') void cancel();
  });
  // Closing the window answers the dialog as cancelled.
  window.addEventListener('pagehide', () => {
    if (!answered) void fetch('/cancel', { method: 'POST', keepalive: true, body: JSON.stringify({ nonce }) });
  });
  await show(dialog.folder);
  name.focus();
}

if (document.getElementById('chooser')) void start();

// The messages store as the frame reaches it: whether the database has message tables, the set-up
// and the folder it shows, the listing it reloads after a catch-up, and forgetting on another database.
import type { Areas } from '../../engine/host';
import { onLanding } from '../../app/landing.svelte';
import { messages } from './messages.svelte';
import MessageSetupDialog from './MessageSetupDialog.svelte';
import MessageFolderDialog from './MessageFolderDialog.svelte';
import MessageTableScreen from './MessageTableScreen.svelte';
import { messageList } from './messageList.svelte';

onLanding.push(() => {
  messages.forget();
  messageList.forget();
});

export const messagesArea: Areas['messages'] = {
  olderHost: () => messages.olderHost,
  hasTables: () => messages.tables.length > 0,
  tableToSetUp: () => messages.settingUp,
  folderFor: () => messages.folderFor?.table ?? null,
  keepsMessages: (table) => messages.ofMessages(table) !== null,
  filesMessages: (table) => messages.ofCustomers(table) !== null,
  ensure: () => void messages.ensure(),
};

export const reloadMessageTables = () => messages.load();

export { MessageSetupDialog, MessageFolderDialog, MessageTableScreen };

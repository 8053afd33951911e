// The in-browser engine's message commands: listing and setting up message tables beside a
// customers' table, reading and filing .eml and .msg files against them, and the kept originals.
import type { MessageFilesArgs } from '../../../wire/generated/commands';
import { answer, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { fileMessages } from './messageFiling';
import { listMessageTables } from './messageListing';
import { setUpMessages } from './messageSetup';
import { invalid, refuse, said } from '../value/refusals';
import type { MessageTableState, TableState } from '../ground/state';

function tableOf(e: EngineCore, table: string): { t: TableState; m: MessageTableState } {
  const t = e.table(table);
  const m = e.state.messageTables.get(t.def.ident);
  if (!m || !e.state.tables.has(m.customers))
    refuse(invalid(`\u201c${t.def.display_name}\u201d does not keep e-mail messages.`, said('messages.notMessages', { table: t.def.display_name })));
  return { t, m };
}

function filing(e: EngineCore, a: MessageFilesArgs, file: boolean) {
  const { t, m } = tableOf(e, a.table);
  if (a.files.length > 500) refuse(invalid('At most 500 messages can be read at a time.', said('messages.tooMany', { limit: '500' })));
  return fileMessages(e, t.def.ident, m, a.files, a.record == null ? null : Number(a.record), file);
}

export const messageHandlers = {
  list_message_tables: (e) => listMessageTables(e),
  set_up_messages: (e, a) => {
    setUpMessages(e, a.setup);
    return listMessageTables(e);
  },
  read_messages: (e, a) => filing(e, a, false),
  add_messages: (e, a) => filing(e, a, true),
  read_original: (e, a) => {
    const { t, m } = tableOf(e, a.table);
    // The original shows every part of the message, so a role that hides any part cannot open it,
    // nor one whose records leave this message out.
    const hidden = e.hiddenFields(t.def.ident);
    if (Object.values(m.fields).some((f) => hidden.has(f))) {
      refuse(invalid("Your role does not show every part of this message, so its original can't be opened.", said('messages.originalHidden')));
    }
    if (!e.visibleRows(t).some((r) => r.id === Number(a.id))) {
      refuse(invalid('This message is not there any more, or your role does not show it.', said('messages.noMessage')));
    }
    const kept = m.keepsOriginals ? m.originals.get(Number(a.id)) : undefined;
    if (!kept) refuse(invalid('The original of this message is not kept.', said('messages.noOriginal')));
    return answer('original', { name: kept.name, bytes: kept.bytes });
  },
} satisfies Partial<Handlers>;

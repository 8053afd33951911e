// The page tests' one fake host: an engine that answers by command name and keeps every request, and the services a test gives.
import type { Command, Response } from '../wire/protocol';
import type { ArgsOf, CommandName } from '../wire/generated/commands';
import { pageHost, startHost, type GivenHost } from '../engine/host';

/** The request of one command. */
export type CommandOf<K extends CommandName> = Extract<Command, { command: K }>;

/** Answers one command from its arguments (an empty object for a command that takes none). */
export type Answer = (args: Record<string, unknown>, command: Command) => Response | Promise<Response>;

/** Answers by command name, each from that command's own arguments. */
export type Answers = {
  [K in CommandName]?: (args: ArgsOf<K> extends undefined ? Record<string, never> : ArgsOf<K>, command: CommandOf<K>) => Response | Promise<Response>;
};

/** The requests the fake engine was sent. */
export interface FakeEngine {
  sent: Command[];
  /** The requests of that command, in the order sent. */
  named<K extends CommandName>(name: K): CommandOf<K>[];
}

/**
 * Gives the page a host whose engine answers each command from `answers` (a table by command name, or one
 * function for every command). A command the table lacks fails as the engine fails. The services the host
 * had are kept, and `services` are added to them.
 */
export function fakeHost(answers: Answers | ((command: Command) => Response | Promise<Response>) = {}, services: GivenHost = {}): FakeEngine {
  const sent: Command[] = [];
  const answer =
    typeof answers === 'function'
      ? answers
      : (c: Command) => {
          // The table pairs each name with its own arguments, which a request of that name carries.
          const by = answers[c.command] as Answer | undefined;
          if (!by) throw { error: 'internal', data: { message: `the command ${c.command} is not available in this version of the engine yet` } };
          return by(c.args ?? {}, c);
        };
  giveServices({
    ...services,
    engine: {
      execute: async (c) => {
        sent.push(c);
        return answer(c);
      },
    },
  });
  return { sent, named: <K extends CommandName>(name: K) => sent.filter((c): c is CommandOf<K> => c.command === name) };
}

/** Adds services (or area stand-ins) to the host the page has. */
export function giveServices(services: GivenHost): void {
  const now = pageHost();
  startHost({ ...now, ...services, areas: { ...now.areas, ...services.areas } });
}

/** Gives the page an empty host again: no engine, no services, idle areas. */
export function resetHost(): void {
  startHost();
}

/** The table a request names, or the empty text for a request that names none. */
export function tableIn(c: Command): string {
  return c.args && 'table' in c.args ? c.args.table : '';
}

// The page tests' one fake host: an engine that answers by command name and keeps every request, and the services a test gives.
import type { Command, Response } from '../engine/protocol';
import { pageHost, startHost, type GivenHost } from '../app/host';

/** Answers one command from its arguments. */
export type Answer = (args: Record<string, unknown>, command: Command) => Response | Promise<Response>;

/** The requests the fake engine was sent. */
export interface FakeEngine {
  sent: Command[];
  /** The requests of that command, in the order sent. */
  named(name: string): Command[];
}

/**
 * Gives the page a host whose engine answers each command from `answers` (a table by command name, or one
 * function for every command). A command the table lacks fails as the engine fails. The services the host
 * had are kept, and `services` are added to them.
 */
export function fakeHost(
  answers: Record<string, Answer> | ((command: Command) => Response | Promise<Response>) = {},
  services: GivenHost = {},
): FakeEngine {
  const sent: Command[] = [];
  const answer =
    typeof answers === 'function'
      ? answers
      : (c: Command) => {
          const by = answers[c.command];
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
  return { sent, named: (name) => sent.filter((c) => c.command === name) };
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

// The engine cases shared with the engine on a real file: the in-browser engine gives each step the
// same answer, error and notices. A colleague's lock or maintenance is seeded as someone else's.
import { describe, expect, it } from 'vitest';
import { commandFacts, type EngineCommand, type Notice } from '../../wire/generated/commands';
import casesText from '../../../../testdata/engine/cases.json?raw';
import { BrowserEngine } from './browserEngine';

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

interface Step {
  command: EngineCommand;
  /** The owner's step amid those of the account the case is signed in with. */
  by?: 'owner';
  answer?: Json;
  error?: Json;
  notices?: Json;
}
interface Case {
  name: string;
  setup: ({ command: EngineCommand } | { colleague: EngineCommand })[];
  steps: Step[];
  aside: string[];
  as?: 'user' | 'administrator';
}

export const COLLEAGUE = 'Mo Colleague';
const OWNER = 'Local user';
// The account holding the role User that the engine on a real file signs in for a case's steps.
const USER = 'Uma User';
// The account holding the role Administrator that a case's steps are signed in with when it says so.
const ADMIN = 'Ada Admin';

/** The value with every member named in `aside` made "*", at any depth. */
function setAside(value: unknown, aside: ReadonlySet<string>, holder = ''): Json {
  if (Array.isArray(value)) return value.map((v) => setAside(v, aside, holder));
  if (value !== null && typeof value === 'object') {
    const out: Record<string, Json> = {};
    for (const [k, v] of Object.entries(value)) out[k] = aside.has(k) || aside.has(`${holder}/${k}`) ? '*' : setAside(v, aside, k);
    return out;
  }
  if (typeof value === 'bigint') return Number(value);
  return (value ?? null) as Json;
}

/** Makes an account as the engine on a real file makes it for a case, and answers its id. */
async function account(e: BrowserEngine, login: string, name: string, role: string): Promise<number> {
  const made = await e.execute({ command: 'create_user', args: { login, display_name: name, password: 'a long password', role } });
  if (made.response !== 'user_id') throw new Error(`the account of ${name} was not made`);
  return Number(made.data);
}

async function colleague(e: BrowserEngine, command: EngineCommand): Promise<void> {
  // The colleague's account is made the first time a case needs it, as the engine on a real file makes it.
  if (!e.state.users.some((u) => u.display_name === COLLEAGUE)) await account(e, 'mo', COLLEAGUE, 'Administrator');
  if (command.command === 'lock_record') e.seedLock(command.args.table, Number(command.args.id), COLLEAGUE);
  else if (command.command === 'enter_maintenance') e.seedMaintenance(COLLEAGUE);
  else throw new Error(`a colleague's ${command.command} is not seeded here`);
}

/** Runs `step` as the owner at the computer holding the file, then signs the account in again. */
async function asOwner<T>(e: BrowserEngine, step: () => Promise<T>): Promise<T> {
  const { as, account } = e.options;
  const author = e.state.author;
  e.options.as = 'owner';
  delete e.options.account;
  e.actingAs(OWNER);
  try {
    return await step();
  } finally {
    e.options.as = as;
    if (account !== undefined) e.options.account = account;
    e.actingAs(author);
  }
}

async function outcome(e: BrowserEngine, command: EngineCommand): Promise<{ answer: unknown } | { error: unknown }> {
  try {
    return { answer: await e.execute(command) };
  } catch (failure) {
    return { error: failure };
  }
}

// {every command} in a text is every command name in the table's order, as the reader lists them.
const everyCommand = Object.keys(commandFacts)
  .map((name) => `\`${name}\``)
  .join(', ');
const cases = (JSON.parse(casesText.replaceAll('{every command}', everyCommand)) as { cases: Case[] }).cases;

describe('the shared engine cases, through the in-browser engine', () => {
  for (const c of cases) {
    it(c.name, async () => {
      const aside = new Set(c.aside);
      const e = new BrowserEngine();
      e.actingAs(OWNER);
      for (const s of c.setup) {
        if ('colleague' in s) await colleague(e, s.colleague);
        else {
          const done = await outcome(e, s.command);
          if ('error' in done) throw new Error(`setup of '${c.name}' failed: ${JSON.stringify(done.error)}`);
        }
      }
      // The setup is the owner's; the steps are those of an account signed in after it when the case says so.
      if (c.as === 'user') e.signIn(await account(e, 'uma', USER, 'User'), USER, true);
      if (c.as === 'administrator') e.signIn(await account(e, 'ada', ADMIN, 'Administrator'), ADMIN, false);
      for (const [n, s] of c.steps.entries()) {
        // The acting person's own mark: a person signed in as a user is numbered on their own.
        const before = s.notices === undefined ? null : await e.execute({ command: 'catch_up', args: { seen: 0 } });
        const high = before?.response === 'news' ? before.data.high : 0;
        const got = s.by === 'owner' ? await asOwner(e, () => outcome(e, s.command)) : await outcome(e, s.command);
        const where = `${c.name}, step ${n + 1} (${s.command.command})`;
        if ('answer' in got) expect(setAside(got.answer, aside), where).toEqual(s.answer ?? '(an error)');
        else expect(setAside(got.error, aside), where).toEqual(s.error ?? '(an answer)');
        if (s.notices !== undefined) {
          // Read as the person the step acted as, who is the one told; the engine on a real file reads them so too.
          const news = await e.execute({ command: 'catch_up', args: { seen: high } });
          const notices: Notice[] = news.response === 'news' ? news.data.notices : [];
          expect(setAside(notices, aside), `${where}: notices`).toEqual(s.notices);
        }
      }
    });
  }
});

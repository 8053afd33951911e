// The finds a command's arguments carry, as its row in the host's command table names them.
import { commandFacts, type CommandFacts, type CommandName } from '../wire/generated/commands';

type Json = Record<string, unknown>;
const obj = (x: unknown): Json => (x !== null && typeof x === 'object' && !Array.isArray(x) ? (x as Json) : {});
const given = (x: unknown): boolean => x !== undefined && x !== null;

/** The facts of a command's row; undefined for a name the table does not hold. */
export function factsOf(name: string): CommandFacts | undefined {
  return Object.hasOwn(commandFacts, name) ? commandFacts[name as CommandName] : undefined;
}

/** A report covers its own find only when its records are the "only" form. */
function reportFind(args: Json): unknown {
  const records = obj(obj(args.report).records);
  return records.records === 'only' ? records.value : null;
}

/** The finds present in a command's arguments, in the host's order: a report run's found set before its report's own. */
export function findsOfCommand(name: string, rawArgs: unknown): unknown[] {
  const args = obj(rawArgs);
  const carried = factsOf(name)?.finds ?? 'none';
  const finds: unknown[] = [];
  if (carried === 'find' || carried === 'saved') finds.push(args.find);
  if (carried === 'query') finds.push(obj(args.query).find);
  if (carried === 'found_and_report') finds.push(args.found);
  if (carried === 'report' || carried === 'found_and_report') finds.push(reportFind(args));
  return finds.filter(given);
}

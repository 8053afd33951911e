// The version play of the in-browser engine: the rules of engine/versions.ts, which the engine
// shares through one case file, over the page's typed commands.
import type { EngineCommand } from '../../wire/generated/commands';
import {
  compareDeskVersions,
  minimumHostVersion as lowestHostFor,
  rewriteForOlderHost,
  settleHostVersion,
  v,
  type CommandJson,
  type DeskVersion,
} from '../versions';

export type Version = DeskVersion;

export const BASE_VERSION: Version = v.v141;

/** A version text of three dot-separated numbers; anything else, or one below 1.4.1, counts as 1.4.1. */
export function settleVersion(text: string | null | undefined): Version {
  return settleHostVersion(text == null ? text : text.trim());
}

export function below(a: Version, b: Version): boolean {
  return compareDeskVersions(a, b) < 0;
}

// The typed command read as the plain JSON form the shared rules walk.
const asJson = (c: EngineCommand): CommandJson => c as unknown as CommandJson;

/** The lowest host version that takes the command, with every feature it uses. */
export function minimumHostVersion(c: EngineCommand): Version {
  return lowestHostFor(asJson(c));
}

/** For a host before 1.7.0, a `run_report` sends its found set as the report's own record choice. */
export function adaptForOlderHost(c: EngineCommand, host: Version): EngineCommand {
  const rewritten = rewriteForOlderHost(asJson(c), host);
  return rewritten === asJson(c) ? c : (rewritten as unknown as EngineCommand);
}

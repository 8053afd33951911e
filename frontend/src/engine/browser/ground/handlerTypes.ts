// The shape of the in-browser engine's handlers: one per command kind, typed by the command table.
import type { ArgsOf, CommandName, EngineResponse } from '../../../wire/generated/commands';
import type { EngineCore } from './engineCore';

export type Handler<K extends CommandName> = (e: EngineCore, args: ArgsOf<K>) => EngineResponse;

/** Every command kind answered: leaving one out does not compile. */
export type Handlers = { [K in CommandName]: Handler<K> };

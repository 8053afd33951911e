// Reads which function keys the macros of a table are bound to; a list that cannot be read holds none.
import { engineClient } from '../../engine/client';
import { quietList } from '../../app/quietList';
import { keyedMacros, type KeyedMacro } from './functionKeys';

export async function readKeyedMacros(table: string): Promise<KeyedMacro[]> {
  return keyedMacros(await quietList(() => engineClient().macros(table)));
}

// Other people's record locks let go, each told as freed: when an account is suspended or deleted, and
// when the database closes for maintenance.
import type { EngineCore } from './engineCore';

/** Frees other people's record locks: those of one holder, or every one. A colleague's lock is kept under
 * their name, so a suspended or deleted account's name finds them. */
export function releaseLocks(e: EngineCore, name?: string): void {
  for (const [key, holder] of [...e.state.foreignLocks]) {
    if (name !== undefined && holder !== name) continue;
    e.state.foreignLocks.delete(key);
    const [table = '', id] = key.split(' ');
    e.publish({ notice: 'record_freed', table, id: Number(id) });
  }
}

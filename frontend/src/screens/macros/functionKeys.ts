// The function keys that macros of a table are bound to, and which of them the browse screen may use itself.

/** The keys a macro can be bound to, in the order they are listed. */
export const macroKeyNames = ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F12'] as const;

export interface KeyedMacro {
  key: string;
  name: string;
}

/** Reads the key and name of each saved macro that has a function key; the first macro on a key keeps it. */
export function keyedMacros(macros: readonly { macro: { name: string; [key: string]: unknown } }[]): KeyedMacro[] {
  const byKey = new Map<string, string>();
  for (const { macro } of macros) {
    const key = typeof macro.key === 'string' ? macro.key.trim().toUpperCase() : '';
    if ((macroKeyNames as readonly string[]).includes(key) && !byKey.has(key)) byKey.set(key, macro.name);
  }
  return macroKeyNames.filter((key) => byKey.has(key)).map((key) => ({ key, name: byKey.get(key)! }));
}

// Reads a list of saved designs for the side panel; a list the engine cannot give reads as empty.

/**
 * The side panel shows no failure per design list: a list that fails (an engine that does not
 * answer that command yet, a table the person may not read) is shown as having no entries.
 */
export async function quietList<T>(read: () => Promise<T[]>): Promise<T[]> {
  try {
    const list = await read();
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

// The unique-together picker's choice as it is sent.

/** The chosen fields, each once, when there are two or more; null otherwise. */
export function togetherToSave(chosen: readonly string[] | null): string[] | null {
  const fields = [...new Set(chosen ?? [])];
  return fields.length >= 2 ? fields : null;
}

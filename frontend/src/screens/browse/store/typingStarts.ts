// Where the person's typing into fields of stored records began: the record's version and the field's value
// when its editor opened and at its first key. A typed value reaches the session only when the cell is left,
// and by then somebody else may have saved the record; what typing began on says which version it goes onto.
import type { TypedFrom } from '../../../values/rowValues';

function typingKey(id: number, ident: string): string {
  return `${id} ${ident}`;
}

export class TypingStarts {
  /** Where typing into a field of a stored record began, by record and field. */
  private begun = new Map<string, TypedFrom>();
  /**
   * The field of a stored record an editor was last opened on, with the record's version and the field's value
   * then: the editor's text is that value, so typing into it goes onto that version even when somebody else's save
   * lands between the opening and the first key.
   */
  private opened: { key: string; from: TypedFrom } | null = null;

  /** An editor opened on a field, showing it as `from` (null when the record cannot be edited). */
  open(id: number, ident: string, from: TypedFrom | null): void {
    this.opened = from && { key: typingKey(id, ident), from };
  }

  /**
   * The first key of typing into a field, read `now` as it stands (null when it cannot be edited): the typing
   * began where the editor opened on that field, else on the field as read now.
   */
  begin(id: number, ident: string, now: TypedFrom | null): void {
    const key = typingKey(id, ident);
    const opened = this.opened?.key === key ? this.opened.from : null;
    this.opened = null;
    if (now) this.begun.set(key, opened ?? now);
  }

  /** Where typing into the field began, forgotten as it is taken; undefined when it began nowhere known. */
  take(id: number, ident: string): TypedFrom | undefined {
    const key = typingKey(id, ident);
    const began = this.begun.get(key);
    this.begun.delete(key);
    return began;
  }

  /** Typing into the field ended without a value taken. */
  end(id: number, ident: string): void {
    this.begun.delete(typingKey(id, ident));
  }

  /** Whether some field of the record is being typed in. */
  anyIn(id: number): boolean {
    const typing = `${id} `;
    for (const key of this.begun.keys()) if (key.startsWith(typing)) return true;
    return false;
  }

  /** Forgets every typing begun and every editor opened. */
  forget(): void {
    this.begun.clear();
    this.opened = null;
  }
}

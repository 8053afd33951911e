// One read of each table in a round of the database's designs, shared by every screen that asks in that round.

export class RoundReads<T> {
  #held = new Map<string, { round: string; read: Promise<T> }>();

  constructor(private readonly read: (table: string) => Promise<T>) {}

  /** The table's read of this round: started on the first ask, shared by the later ones. */
  inRound(table: string, round: string): Promise<T> {
    const held = this.#held.get(table);
    if (held?.round === round) return held.read;
    const read = this.read(table);
    this.#held.set(table, { round, read });
    return read;
  }

  clear(): void {
    this.#held.clear();
  }
}

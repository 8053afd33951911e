// A compound file (the container of an Outlook .msg) read inside the page. Every table is walked
// with bounds before any stream is read: a chain that points outside the file or loops, a
// directory whose entries point at each other, or more entries than any message has, makes the
// file damaged (null), so a hostile file costs at most a few passes over its own bytes.

const HIGHEST_REGULAR_SECTOR = 0xfffffffa;
const END_OF_CHAIN = 0xfffffffe;
const NO_ENTRY = 0xffffffff;
const HEADER_FAT_ENTRIES = 109;
const DIRECTORY_ENTRY_SIZE = 128;
const MINI_SECTOR_SIZE = 64;
const MINI_STREAM_CUTOFF = 4096;
const SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

/** Children of one storage, and entries of one directory, beyond which a file is no message's. */
export const MOST_STORAGE_CHILDREN = 4_096;
export const MOST_COMPOUND_ENTRIES = 65_536;

export interface CompoundEntry {
  name: string;
  stream: boolean;
  size: number;
  start: number;
  index: number;
}

interface DirectoryEntry extends CompoundEntry {
  left: number;
  right: number;
  child: number;
}

export function isCompoundFile(bytes: Uint8Array): boolean {
  return bytes.length >= SIGNATURE.length && SIGNATURE.every((b, i) => bytes[i] === b);
}

export class CompoundFile {
  private constructor(
    private readonly bytes: Uint8Array,
    private readonly sectorSize: number,
    private readonly fat: Uint32Array,
    private readonly entries: DirectoryEntry[],
    private readonly miniFat: Uint32Array,
    private readonly miniStream: Uint8Array,
    /** The deepest sibling tree of any storage: a storage whose children form one chain of n gives n. */
    readonly depth: number,
  ) {}

  /** The file, or null when its structure is broken or beyond the bounds above. */
  static open(bytes: Uint8Array): CompoundFile | null {
    if (!isCompoundFile(bytes) || bytes.length < 512) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const u32 = (at: number): number | null => (at + 4 <= bytes.length ? view.getUint32(at, true) : null);
    const shift = view.getUint16(30, true);
    if (shift !== 9 && shift !== 12) return null;
    const sectorSize = 1 << shift;
    const sectors = Math.floor(bytes.length / sectorSize);
    const start = (n: number) => (n + 1) * sectorSize;
    const inside = (n: number) => n <= HIGHEST_REGULAR_SECTOR && start(n) + sectorSize <= bytes.length;

    // The FAT sectors named by the header and the DIFAT chain, at most as many as the header wants.
    const wanted = u32(44)!;
    const fatSectors: number[] = [];
    const take = (entry: number) => {
      if (entry <= HIGHEST_REGULAR_SECTOR && fatSectors.length < wanted) fatSectors.push(entry);
    };
    for (let i = 0; i < HEADER_FAT_ENTRIES; i++) take(u32(76 + i * 4)!);
    const perSector = sectorSize / 4;
    let next = u32(68)!;
    let followed = 0;
    while (next <= HIGHEST_REGULAR_SECTOR && fatSectors.length < wanted) {
      if (!inside(next) || ++followed > sectors) return null;
      for (let i = 0; i + 1 < perSector; i++) take(view.getUint32(start(next) + i * 4, true));
      next = view.getUint32(start(next) + (perSector - 1) * 4, true);
    }
    if (fatSectors.some((s) => !inside(s))) return null;
    const fat = new Uint32Array(fatSectors.length * perSector);
    fatSectors.forEach((s, k) => {
      for (let i = 0; i < perSector; i++) fat[k * perSector + i] = view.getUint32(start(s) + i * 4, true);
    });

    // A chain of sectors, each inside the file and met once; null when it breaks or loops.
    const chain = (first: number): number[] | null => {
      const out: number[] = [];
      for (let s = first; s !== END_OF_CHAIN;) {
        if (!inside(s) || out.length >= sectors || s >= fat.length) return null;
        out.push(s);
        s = fat[s]!;
      }
      return out;
    };
    const chained = (first: number, size: number): Uint8Array | null => {
      const list = chain(first);
      if (!list || list.length * sectorSize < size) return null;
      const out = new Uint8Array(size);
      list.forEach((s, i) => {
        const from = start(s);
        const part = Math.min(sectorSize, size - i * sectorSize);
        if (part > 0) out.set(bytes.subarray(from, from + part), i * sectorSize);
      });
      return out;
    };

    const directorySectors = chain(u32(48)!);
    if (!directorySectors || directorySectors.length === 0) return null;
    const entries: DirectoryEntry[] = [];
    for (const s of directorySectors) {
      for (let at = start(s); at < start(s) + sectorSize; at += DIRECTORY_ENTRY_SIZE) {
        const nameBytes = Math.min(view.getUint16(at + 64, true), 64);
        let name = '';
        for (let i = 0; i + 1 < nameBytes; i += 2) {
          const unit = view.getUint16(at + i, true);
          if (unit === 0) break;
          name += String.fromCharCode(unit);
        }
        const kind = bytes[at + 66]!;
        entries.push({
          name,
          stream: kind === 2,
          size: view.getUint32(at + 120, true),
          start: view.getUint32(at + 116, true),
          index: entries.length,
          left: view.getUint32(at + 68, true),
          right: view.getUint32(at + 72, true),
          child: view.getUint32(at + 76, true),
        });
        if (entries.length > MOST_COMPOUND_ENTRIES + 1) return null;
      }
    }
    const depth = deepestLevel(entries);
    if (depth === null) return null;

    // The mini stream lives in the root entry's chain; small streams are read from it.
    const root = entries[0]!;
    const miniStream = root.size > 0 ? chained(root.start, root.size) : new Uint8Array(0);
    if (!miniStream) return null;
    const miniFatSectors = u32(60)! === END_OF_CHAIN || u32(64)! === 0 ? [] : chain(u32(60)!);
    if (!miniFatSectors) return null;
    const miniFat = new Uint32Array(miniFatSectors.length * perSector);
    miniFatSectors.forEach((s, k) => {
      for (let i = 0; i < perSector; i++) miniFat[k * perSector + i] = view.getUint32(start(s) + i * 4, true);
    });
    return new CompoundFile(bytes, sectorSize, fat, entries, miniFat, miniStream, depth);
  }

  /** The entries of a storage named by its path ("" for the root, then "/" and names). */
  children(path: string): CompoundEntry[] | null {
    let at: DirectoryEntry | undefined = this.entries[0];
    for (const name of path.split('/').filter((p) => p !== '')) {
      at = this.childrenOf(at!).find((e) => !e.stream && e.name.toUpperCase() === name.toUpperCase());
      if (!at) return null;
    }
    return at ? this.childrenOf(at) : null;
  }

  private childrenOf(storage: DirectoryEntry): DirectoryEntry[] {
    // The walk from the root already showed every entry is met once, so this ends.
    const out: DirectoryEntry[] = [];
    const stack = storage.child === NO_ENTRY ? [] : [storage.child];
    while (stack.length > 0) {
      const e = this.entries[stack.pop()!]!;
      out.push(e);
      if (e.left !== NO_ENTRY) stack.push(e.left);
      if (e.right !== NO_ENTRY) stack.push(e.right);
    }
    return out;
  }

  /** At most `count` bytes of a stream; null when its chain is broken. */
  read(entry: CompoundEntry, count: number): Uint8Array | null {
    const size = Math.min(count, entry.size);
    if (entry.size >= MINI_STREAM_CUTOFF) {
      const out = new Uint8Array(size);
      let s = entry.start;
      for (let done = 0, n = 0; done < size; n++) {
        if (s === END_OF_CHAIN || s >= this.fat.length || n > this.fat.length) return null;
        const from = (s + 1) * this.sectorSize;
        if (from + this.sectorSize > this.bytes.length) return null;
        const part = Math.min(this.sectorSize, size - done);
        out.set(this.bytes.subarray(from, from + part), done);
        done += part;
        s = this.fat[s]!;
      }
      return out;
    }
    const out = new Uint8Array(size);
    let s = entry.start;
    for (let done = 0, n = 0; done < size; n++) {
      if (s === END_OF_CHAIN || s >= this.miniFat.length || n > this.miniFat.length) return null;
      const from = s * MINI_SECTOR_SIZE;
      if (from + MINI_SECTOR_SIZE > this.miniStream.length) return null;
      const part = Math.min(MINI_SECTOR_SIZE, size - done);
      out.set(this.miniStream.subarray(from, from + part), done);
      done += part;
      s = this.miniFat[s]!;
    }
    return out;
  }
}

/** Every entry reached from the root at most once; the deepest sibling level found, or null. */
function deepestLevel(entries: DirectoryEntry[]): number | null {
  if (entries.length === 0) return null;
  const visited = new Uint8Array(entries.length);
  visited[0] = 1;
  const children: number[] = [];
  const stack: { entry: number; level: number; storage: number }[] = [];
  const pushChildren = (child: number) => {
    if (child === NO_ENTRY) return;
    stack.push({ entry: child, level: 1, storage: children.length });
    children.push(0);
  };
  pushChildren(entries[0]!.child);
  let deepest = 0;
  let reached = 0;
  while (stack.length > 0) {
    const next = stack.pop()!;
    if (next.entry >= entries.length || visited[next.entry]) return null;
    visited[next.entry] = 1;
    children[next.storage]! += 1;
    if (++reached > MOST_COMPOUND_ENTRIES || children[next.storage]! > MOST_STORAGE_CHILDREN) return null;
    deepest = Math.max(deepest, next.level);
    const links = entries[next.entry]!;
    if (links.left !== NO_ENTRY) stack.push({ entry: links.left, level: next.level + 1, storage: next.storage });
    if (links.right !== NO_ENTRY) stack.push({ entry: links.right, level: next.level + 1, storage: next.storage });
    pushChildren(links.child);
  }
  return deepest;
}

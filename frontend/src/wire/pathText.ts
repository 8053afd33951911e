// A path as the program carries it to the page: its bytes as text, where each byte of a name that
// is not UTF-8 (one another program made in another code page) stands as the character U+EF00 plus
// the byte, U+EF80 to U+EFFF. The page sends such a text back as it came, and shows it readable.

const byteCharacters = /[\uEF80-\uEFFF]/g;

/** The path as a person reads it: each byte that is not text shows as U+FFFD, as other programs show it. */
export function readablePath(carried: string): string {
  return carried.replace(byteCharacters, '\uFFFD');
}

// Times of day as a person types or pastes them: on the 24-hour clock, or on the 12-hour clock with the
// region's own words for morning and afternoon ("02:30 PM", "02:30 μ.μ.") or the English ones a sheet pastes.

/** A word as it is compared (a half of the day's, a month's): lower case, without points, spaces or accents. */
export function plainWord(word: string): string {
  return word
    .normalize('NFD')
    .replace(/[\p{M}.\s\u00a0\u202f]/gu, '')
    .toLowerCase();
}

const halvesCache = new Map<string, { am: Set<string>; pm: Set<string> }>();

/** The words the region writes after a morning's and an afternoon's hour on the 12-hour clock, and AM and PM. */
function halvesOfDay(language: string): { am: Set<string>; pm: Set<string> } {
  const known = halvesCache.get(language);
  if (known) return known;
  const halves = { am: new Set(['am']), pm: new Set(['pm']) };
  try {
    const f = new Intl.DateTimeFormat(language, { hour: 'numeric', hour12: true, timeZone: 'UTC' });
    const word = (hour: number) => f.formatToParts(new Date(Date.UTC(2000, 0, 1, hour))).find((p) => p.type === 'dayPeriod')?.value;
    const am = word(1);
    const pm = word(13);
    if (am && pm && plainWord(am) !== plainWord(pm)) {
      halves.am.add(plainWord(am));
      halves.pm.add(plainWord(pm));
    }
  } catch {
    // AM and PM alone.
  }
  halvesCache.set(language, halves);
  return halves;
}

/** Whether a word still being typed may become a word for a half of the day. */
export function mayBeHalfOfDay(word: string, language: string): boolean {
  const { am, pm } = halvesOfDay(language);
  const typed = plainWord(word);
  return [...am, ...pm].some((w) => w.startsWith(typed));
}

/** Whether what comes before and after the numbers of a time still being typed may become a half of the day's word. */
export function mayBeHalvesOfDay(text: string, language: string): boolean {
  return text.split(/[\d:]+/u).every((words) => plainWord(words) === '' || mayBeHalfOfDay(words, language));
}

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

/**
 * A typed time within the day: H:MM or HH:MM with optional :SS, on the 24-hour clock or followed (or preceded) by
 * the region's word for its half of the day or AM/PM; "HH:MM:SS" or null.
 */
export function readClockTime(text: string, language: string): string | null {
  const m = /^([^\d]*?)\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([^\d]*)$/u.exec(text.trim());
  if (!m) return null;
  const [h, min, s] = [Number(m[2]), Number(m[3]), Number(m[4] ?? '0')];
  if (min > 59 || s > 59) return null;
  const before = plainWord(m[1]!);
  const after = plainWord(m[5]!);
  if (before !== '' && after !== '') return null;
  const half = before || after;
  if (half === '') return h > 23 ? null : `${pad(h)}:${pad(min)}:${pad(s)}`;
  const { am, pm } = halvesOfDay(language);
  const afternoon = pm.has(half);
  if ((!afternoon && !am.has(half)) || h < 1 || h > 12) return null;
  return `${pad((h % 12) + (afternoon ? 12 : 0))}:${pad(min)}:${pad(s)}`;
}

/** Where a typed time begins at the end of a text: its hours, and the half-of-day word after it if any. */
export function clockTimeAtEnd(text: string): number | null {
  const m = /(\d{1,2}):\d{2}(?::\d{2})?\s*[^\d:]*$/u.exec(text);
  return m ? m.index : null;
}

import { describe, expect, it, vi } from 'vitest';
import { isSvelteWarning, watchSvelteWarnings } from './svelteWarningsTestKit';

/** What Svelte prints when a derived is read after the effect it belongs to was destroyed. */
function staleRead(): unknown[][] {
  const printed = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  try {
    let count = $state(1);
    let read = () => 0;
    const destroy = $effect.root(() => {
      const doubled = $derived(count * 2);
      read = () => doubled;
    });
    read();
    destroy();
    count = 2;
    read();
    return printed.mock.calls;
  } finally {
    printed.mockRestore();
  }
}

describe("Svelte's warnings in the tests", () => {
  it('knows the warning this version of Svelte prints for a stale read, and not another program’s', () => {
    const printed = staleRead();
    expect(printed).toHaveLength(1);
    expect(isSvelteWarning(printed[0]!)).toBe(true);
    expect(isSvelteWarning(['https://svelte.dev/e/derived_inert'])).toBe(true);
    expect(isSvelteWarning(['Failed to hydrate: ', new Error('x')])).toBe(false);
    expect(isSvelteWarning([{ svelte: 'derived_inert' }])).toBe(false);
  });

  it('keeps each Svelte warning with where it was raised, fails on them once, and prints everything as before', () => {
    const shown = { warn: vi.fn(), error: vi.fn() };
    const printer = { ...shown };
    const warnings = watchSvelteWarnings(printer);
    printer.warn('a note of the page’s own');
    warnings.failOnAny();
    printer.warn('%c[svelte] derived_inert\n%cReading a derived…', 'font-weight: bold', 'font-weight: normal');
    printer.error('%c[svelte] event_handler_invalid\n%conclick should be a function', '', '');
    expect(shown.warn).toHaveBeenCalledTimes(2);
    expect(shown.error).toHaveBeenCalledTimes(1);
    expect(() => warnings.failOnAny()).toThrow(/2 warning\(s\)[^]*\[svelte\] derived_inert\nReading a derived…\n\s+at [^]*\[svelte\] event_handler_invalid/);
    expect(() => warnings.failOnAny()).not.toThrow();
    expect(warnings.take()).toEqual([]);
  });
});

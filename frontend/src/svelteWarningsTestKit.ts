// Svelte tells of a fault it can live through only on the console: a derived read after its effect
// was destroyed (so its value may be stale), a binding that will not update, a handler that is not a
// function. Printed among the run's output they go unseen, so the tests keep each one, with where it
// was raised, for the test it came in to fail on.

/** Whether what was printed on the console is one of Svelte's warnings, in its development or its production form. */
export function isSvelteWarning(args: readonly unknown[]): boolean {
  const first = args[0];
  return typeof first === 'string' && /\[svelte\] [a-z_]+|https:\/\/svelte\.dev\/e\//.test(first);
}

/** The Svelte warnings printed on a console, kept until they are taken. */
export interface SvelteWarnings {
  /** The warnings printed since the last call, each with the stack it was raised on. */
  take(): string[];
  /** Fails with every warning printed since the last call; silent when there was none. */
  failOnAny(): void;
}

type Printer = Pick<Console, 'warn' | 'error'>;

/** Keeps every Svelte warning printed on `on` from now on, still printing it. */
export function watchSvelteWarnings(on: Printer = console): SvelteWarnings {
  const kept: string[] = [];
  for (const method of ['warn', 'error'] as const) {
    const print = on[method].bind(on);
    on[method] = (...args: unknown[]) => {
      if (isSvelteWarning(args)) kept.push(`${String(args[0]).replaceAll('%c', '')}\n${stackHere()}`);
      print(...args);
    };
  }
  return {
    take: () => kept.splice(0),
    failOnAny() {
      const seen = kept.splice(0);
      if (seen.length > 0) throw new Error(`Svelte printed ${seen.length} warning(s):\n\n${seen.join('\n\n')}`);
    },
  };
}

/** Where the warning was raised: Svelte's own frames come first, so deep enough to reach the page's code below them. */
function stackHere(): string {
  // The tests run on Node, whose errors keep as many frames as this says (ten unless told).
  const errors = Error as ErrorConstructor & { stackTraceLimit: number };
  const limit = errors.stackTraceLimit;
  errors.stackTraceLimit = 40;
  try {
    // The first lines are the error's name and the watcher itself.
    return new Error().stack?.split('\n').slice(3).join('\n') ?? '';
  } finally {
    errors.stackTraceLimit = limit;
  }
}

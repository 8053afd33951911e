// Runs a test's work as on a computer whose clock is set to another zone: the zone is the test
// process's, which the browser's formatting and dates both follow, and it is put back afterwards.
const environment = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

export function inZone<T>(zone: string, work: () => T): T {
  const was = environment.TZ;
  environment.TZ = zone;
  try {
    return work();
  } finally {
    if (was === undefined) delete environment.TZ;
    else environment.TZ = was;
  }
}

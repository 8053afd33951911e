// The restore operations of a page with no desktop program behind it: fixed sample answers, so the
// restore screens can be seen and tried in a browser; they can be told to wait or to fail.
import type { RestoreAdapter } from '../../engine/host';
import type { BackupStatus, OpenedDatabase, RestorePoint, RestorePoints, StagedRestore } from '../../wire/protocol';

export interface BrowserRestoreOptions {
  /** Milliseconds every answer waits. */
  wait?: number;
  /** The operations that fail, with the text they fail with. */
  fail?: Partial<Record<'list' | 'examine' | 'stage', string>>;
  /** The moment the samples are counted back from. */
  now?: Date;
  /** Points listed instead of the samples. */
  points?: RestorePoint[];
}

const store = 'bucket “office-backups” at s3.example.com';

function pointAt(now: Date, daysAgo: number, hour: number, minute: number, here: boolean, off: boolean, bytes: number): RestorePoint {
  const d = new Date(now);
  d.setDate(d.getDate() - daysAgo);
  const two = (n: number) => String(n).padStart(2, '0');
  const stamp = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(hour)}${two(minute)}00`;
  return {
    stamp,
    at: { year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate(), hour, minute, second: 0, offset_minutes: -d.getTimezoneOffset() },
    days_ago: daysAgo,
    bytes,
    on_this_computer: here ? `/home/you/Documents/Shop Backups/Shop ${stamp}.vlk` : null,
    off_machine: off ? `Shop/Shop ${stamp}.vlk` : null,
  };
}

export function samplePoints(now: Date): RestorePoint[] {
  return [
    pointAt(now, 0, 9, 45, true, false, 2_480_000),
    pointAt(now, 0, 9, 30, true, true, 2_470_000),
    pointAt(now, 1, 17, 15, true, true, 2_390_000),
    pointAt(now, 3, 11, 0, false, true, 2_100_000),
    pointAt(now, 9, 16, 30, true, true, 1_950_000),
    pointAt(now, 370, 10, 0, false, true, 640_000),
  ];
}

function examined(point: RestorePoint, warnings: StagedRestore['warnings'], canRestore: boolean, rows: number): StagedRestore {
  return {
    point,
    file: point.on_this_computer ?? `/tmp/${point.stamp}.vlk`,
    report: {
      path: point.on_this_computer ?? '',
      database_name: 'Shop',
      format_version: 1,
      taken_at: null,
      bytes: point.bytes,
      tables: 6,
      total_rows: rows,
      problems: canRestore ? [] : [{ invariant: 'quick_check', detail: 'page 14: btree cell out of order' }],
      paired_devices: 2,
    },
    warnings,
    can_restore: canRestore,
  };
}

export function browserRestore(options: BrowserRestoreOptions = {}): RestoreAdapter {
  const now = options.now ?? new Date();
  const points = options.points ?? samplePoints(now);
  const answer = async <T>(name: 'list' | 'examine' | 'stage' | null, value: () => T): Promise<T> => {
    if (options.wait) await new Promise((r) => setTimeout(r, options.wait));
    const failure = name ? options.fail?.[name] : undefined;
    if (failure !== undefined) throw failure;
    return value();
  };
  const status: BackupStatus = {
    snapshots: 5,
    latest: points[0]!.stamp,
    total_bytes: 11_390_000,
    failures: 0,
    last_error: null,
    same_disk_as_database: false,
    remote: store,
    remote_snapshots: 5,
    remote_error: null,
    remote_listing_error: null,
    remote_listed: true,
    replaced_copies: 0,
    replaced_bytes: 0,
    oldest_replaced: null,
    change_not_kept: false,
  };
  const report: OpenedDatabase = {
    database: '/home/you/Documents/Shop.vlk',
    display_name: 'Shop',
    created: false,
    restore: null,
    backups: '/home/you/Documents/Shop Backups',
    off_machine: store,
    off_machine_error: null,
    backups_running: true,
    database_id: null,
  };
  return {
    openReport: () => answer(null, () => report),
    list: () => answer('list', (): RestorePoints => ({ points, off_machine: store, off_machine_error: null, pending: null })),
    examine: (stamp) =>
      answer('examine', () => {
        const point = points.find((p) => p.stamp === stamp);
        if (!point) throw `there is no restore point ${stamp}`;
        if (point === points[3]) {
          return examined(
            point,
            [
              { kind: 'CameFromOffMachine', store },
              { kind: 'NotTheNewest', newer: 3 },
              { kind: 'RowsLost', now: 1480, in_backup: 1512 },
              { kind: 'DevicesChange', in_backup: 2, now: 3 },
            ],
            true,
            1512,
          );
        }
        if (point === points[5]) {
          return examined(point, [{ kind: 'Damaged', problems: [{ invariant: 'quick_check', detail: 'page 14: btree cell out of order' }] }], false, 410);
        }
        return examined(point, [], true, 1480);
      }),
    stage: (stamp) =>
      answer('stage', () => ({
        pending: '/home/you/Documents/Shop.vlk.pending',
        replaced: '/home/you/Documents/Shop Backups/Shop replaced.vlk',
        source: `/home/you/Documents/Shop Backups/Shop ${stamp}.vlk`,
        staged_at: stamp,
      })),
    cancel: () => answer(null, () => null),
    backupStatus: () => answer(null, () => status),
  };
}

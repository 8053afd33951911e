// The plain SQL of the list report the page benches draw, timed in SQLite (through Python's sqlite3)
// on the same records: the ordered listing with its LIMIT, the counts per group and the total count.
import { execFileSync } from 'node:child_process';

/** Milliseconds of the report's plain SQL on `count` records, the median of `runs`. */
export function plainSql(count, runs) {
  const script = `
import sqlite3, sys, time
n, runs = int(sys.argv[1]), int(sys.argv[2])
db = sqlite3.connect(':memory:')
db.execute('CREATE TABLE sales (_id INTEGER PRIMARY KEY, region TEXT, customer TEXT, day TEXT, amount TEXT)')
db.executemany('INSERT INTO sales (region, customer, day, amount) VALUES (?, ?, ?, ?)',
  (('Region %d' % (i % 50), 'Customer number %d' % i, '2026-%02d-15' % (i % 12 + 1), '%d.50' % (i % 1000)) for i in range(n)))
spent = []
for _ in range(runs):
  start = time.perf_counter()
  db.execute('SELECT region, customer, day, amount, region, _id FROM sales ORDER BY region, _id LIMIT 20000').fetchall()
  db.execute('SELECT region, count(*) FROM sales GROUP BY region').fetchall()
  db.execute('SELECT count(*) FROM sales').fetchall()
  spent.append((time.perf_counter() - start) * 1000)
print(sorted(spent)[len(spent) // 2])
`;
  return Number(execFileSync('python3', ['-c', script, String(count), String(runs)], { encoding: 'utf8' }).trim());
}

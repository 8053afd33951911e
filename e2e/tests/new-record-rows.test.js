// Typing records one after another, as an office worker fills a table on a first day: in a grid that starts
// with more records than the window shows, by Ctrl+N and by the button; in the form view; and the next new
// record after Discard or Escape (`e2e/lib/new-record-rows.js`).
import { newRecordRows } from '../lib/new-record-rows.js';

newRecordRows({ grid: [0, 1], others: true });

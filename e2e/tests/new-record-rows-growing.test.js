// Typing records one after another into a grid that starts with fewer records than fill the window, so the
// grid grows past the window as records come, in a tall window by Ctrl+N and a short one by the button
// (`e2e/lib/new-record-rows.js`).
import { newRecordRows } from '../lib/new-record-rows.js';

newRecordRows({ grid: [2, 3], others: false });

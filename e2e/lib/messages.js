// Message files for the browser tests: .eml files written by Python's own email package, and files dropped
// on an element of the page as a person drags them from the file manager.
import { execFileSync } from 'node:child_process';

// Writes messages with Python's email package: [file, from, subject, day of December] each.
const writer = `
import json, sys
from email import policy
from email.message import EmailMessage
out = sys.argv[1]
for name, sender, subject, day in json.loads(sys.argv[2]):
    m = EmailMessage()
    m['From'] = sender
    m['To'] = 'office@example.com'
    m['Subject'] = subject
    m['Date'] = 'Tue, %d Dec 2026 10:00:00 +0000' % day
    m['Message-ID'] = '<%s@example.com>' % name
    m.set_content('Hello,\\n\\n%s\\n' % subject)
    with open(out + '/' + name, 'wb') as f:
        f.write(m.as_bytes(policy=policy.SMTP))
`;

/** Writes .eml files into a folder, given as [file, from, subject, day of December] each. */
export function writeMessages(into, messages) {
  execFileSync('/usr/bin/python3', ['-c', writer, into, JSON.stringify(messages)]);
}

/** Drops files, as [name, bytes] pairs, on an element of the page. */
export async function dropFiles(page, target, files) {
  const transfer = await page.evaluateHandle(
    (list) => {
      const dt = new DataTransfer();
      for (const [name, bytes] of list) dt.items.add(new File([new Uint8Array(bytes)], name));
      return dt;
    },
    files.map(([n, b]) => [n, [...b]]),
  );
  await target.dispatchEvent('dragover', { dataTransfer: transfer });
  await target.dispatchEvent('drop', { dataTransfer: transfer });
}

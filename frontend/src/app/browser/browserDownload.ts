// A file handed to the person by the browser, as a download: a page without the program has no files
// of its own to write to, so an export reaches the person this way or not at all.

/** The last part of a path, the name the download is offered under. */
function fileName(path: string): string {
  return path.split(/[\\/]/).pop() || 'export.csv';
}

/** Offers `text` as a file named after `path`'s last part, in UTF-8. */
export function downloadText(path: string, text: string, doc: Document = document): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'text/csv;charset=utf-8' }));
  const link = doc.createElement('a');
  link.href = url;
  link.download = fileName(path);
  link.style.display = 'none';
  doc.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The browser has taken the file once the click is handled.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

/** Export files for a page without the program: the suggested name is taken, and writing downloads. */
export function browserExportFiles(download: (path: string, text: string) => void = downloadText) {
  return {
    choose: async (suggested: string) => suggested,
    write: async (path: string, text: string) => download(path, text),
  };
}

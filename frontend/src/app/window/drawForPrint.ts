// Before the print dialog opens, whatever draws a long piece a stretch at a time as it scrolls into
// view is asked to draw the rest, in stretches that leave the page answering between them; the print
// waits until all of them are done. The asking travels as an event on the window, so the print
// operation knows nothing of the screens that answer it.

const drawForPrintEvent = 'velk-draw-for-print';

interface DrawForPrintDetail {
  waits: Promise<void>[];
}

/** Asks every listener to draw what it still holds back, and resolves once all of them have. */
export async function drawAllForPrint(target: EventTarget | undefined = globalThis): Promise<void> {
  const detail: DrawForPrintDetail = { waits: [] };
  if (!target?.dispatchEvent || typeof CustomEvent === 'undefined') return;
  target.dispatchEvent(new CustomEvent<DrawForPrintDetail>(drawForPrintEvent, { detail }));
  await Promise.all(detail.waits);
}

/** Answers the asking with `draw`, until the returned function is called. */
export function onDrawForPrint(draw: () => Promise<void>, target: EventTarget | undefined = globalThis): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<DrawForPrintDetail>).detail;
    detail?.waits?.push(draw());
  };
  target?.addEventListener?.(drawForPrintEvent, listener);
  return () => target?.removeEventListener?.(drawForPrintEvent, listener);
}

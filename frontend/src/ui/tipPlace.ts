// Where a tip drawn under its box goes so that it can be read whole: inside the scrolled area that holds the
// box (the grid's sheet, the form) and the window. Near the area's foot it goes above the box; near its right
// edge it moves left, as far as the area's left edge and no further. Any language's words fit that way.

export interface Edges {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** The tip's place, in screen pixels: above the box or under it, and how far left of the box's left edge. */
export function tipPlace(tip: { width: number; height: number }, box: Edges, area: Edges, gap = 2): { above: boolean; left: number } {
  const below = area.bottom - box.bottom - gap;
  const overhead = box.top - area.top - gap;
  const above = tip.height > below && overhead > below;
  // A few pixels short of the edge, so that the tip never touches it (nor rounds past it).
  const past = box.left + tip.width - (area.right - gap * 2);
  const left = past > 0 ? -Math.max(0, Math.min(past, box.left - area.left)) : 0;
  return { above, left };
}

/** The part of the window a tip may use: the scrolled area holding it, below a heading row that stays on top. */
function areaOf(tip: HTMLElement): Edges {
  const window_ = { top: 0, left: 0, bottom: window.innerHeight, right: window.innerWidth };
  const holder = tip.closest<HTMLElement>('[data-grid-sheet], [data-form-view]');
  if (!holder) return window_;
  const box = holder.getBoundingClientRect();
  const heading = holder.matches('[data-grid-sheet]') ? holder.querySelector('[role="row"][aria-rowindex="1"]')?.getBoundingClientRect().bottom : undefined;
  return {
    top: Math.max(window_.top, heading ?? box.top),
    bottom: Math.min(window_.bottom, box.top + holder.clientHeight),
    left: Math.max(window_.left, box.left),
    right: Math.min(window_.right, box.left + holder.clientWidth),
  };
}

/**
 * Keeps a tip placed absolutely under its box (its offset parent) inside its area, again whenever its size
 * changes (its words follow the typing).
 */
export function keepTipInside(tip: HTMLElement): { destroy(): void } {
  const place = () => {
    const parent = tip.offsetParent;
    if (!(parent instanceof HTMLElement)) return;
    tip.style.removeProperty('top');
    tip.style.removeProperty('bottom');
    tip.style.removeProperty('left');
    tip.style.removeProperty('margin');
    const shown = tip.getBoundingClientRect();
    // Screen pixels to the page's own, which differ while the page is zoomed.
    const scale = tip.offsetWidth > 0 ? shown.width / tip.offsetWidth : 1;
    const { above, left } = tipPlace(shown, parent.getBoundingClientRect(), areaOf(tip));
    if (above) {
      tip.style.top = 'auto';
      tip.style.bottom = '100%';
      tip.style.margin = '0 0 0.125rem 0';
    }
    if (left !== 0) tip.style.left = `${left / (scale || 1)}px`;
  };
  place();
  const watch = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null;
  watch?.observe(tip);
  return { destroy: () => watch?.disconnect() };
}

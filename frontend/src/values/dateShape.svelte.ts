// The date shape chosen on this computer, kept in local storage under "velk.dateShape".
import { readStored, removeStored, writeStored } from '../local/storage';

export const dateShapes = ['language', 'iso', 'dmy-dot', 'dmy-slash', 'mdy-slash'] as const;
export type DateShapeSetting = (typeof dateShapes)[number];

const key = 'velk.dateShape';

function stored(): DateShapeSetting {
  const value = readStored(key);
  return dateShapes.includes(value as DateShapeSetting) ? (value as DateShapeSetting) : 'language';
}

class DateShapeState {
  setting = $state<DateShapeSetting>(stored());
}

export const dateShape = new DateShapeState();

/** Chooses a date shape: "language" removes the stored key, any other is stored by name. */
export function setDateShape(setting: DateShapeSetting): void {
  dateShape.setting = setting;
  if (setting === 'language') removeStored(key);
  else writeStored(key, setting);
}

/** Reads the stored setting again (a page starting, or tests). */
export function reloadDateShape(): void {
  dateShape.setting = stored();
}

// A message of the importer in the person's language, or its English text when the page has no words for it.
import { t } from '../../i18n';
import { renderSaid } from '../../engine/said';
import type { Remark } from './importRecords';

export function remarkText(remark: Remark): string {
  return renderSaid(t, remark.said) ?? remark.message;
}

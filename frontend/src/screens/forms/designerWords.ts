// The words of the form designer whose keys are put together from a setting's value.
export const designerKeys = [
  ...['above', 'left', 'hidden'].map((p) => `forms.labelAt.${p}`),
  ...['heading', 'subheading', 'normal'].map((l) => `forms.look.${l}`),
  ...['left', 'right', 'top', 'bottom', 'centreX', 'centreY'].map((a) => `forms.align.${a}`),
  ...['width', 'height', 'size'].map((s) => `forms.same.${s}`),
  ...['across', 'down'].map((a) => `forms.space.${a}`),
  ...['left', 'center', 'right'].map((a) => `forms.styles.align.${a}`),
];

// The median of the benches' repeated timings: the middle one of an odd count, the upper middle of an even one.
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// How a step ends a run early: a problem (something is wrong) or a note that the rest did not run.

/** Something is wrong: a name has gone, a formula no longer works, the engine refused. */
export class StepFailure extends Error {
  override readonly name = 'StepFailure';
}

/** The rest did not run for a reason that is no fault: a test said no, the person declined. */
export class StepHeld extends Error {
  override readonly name = 'StepHeld';
}

/** An `only_if` whose test is not true; a loop passes over the record instead of stopping. */
export class TestSaidNo extends StepHeld {}

/** An `only_if` whose test cannot be worked out; `broken` is what a loop says when it stops on it. */
export class TestBroken extends StepHeld {
  constructor(
    message: string,
    readonly broken: string,
  ) {
    super(message);
  }
}

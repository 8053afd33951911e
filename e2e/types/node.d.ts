// No Node type package sits beside the browser tests, so what they take from Node is read untyped:
// the check holds their own JSDoc and Playwright's types, not Node's.
declare module 'node:*';

// The two Node types the tests name in their JSDoc.
declare module 'node:net' {
  export type Socket = any;
  export type AddressInfo = { address: string; family: string; port: number };
  export const connect: any;
  export const createServer: any;
}

declare const process: any;
declare const Buffer: any;

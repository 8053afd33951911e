// Starts the S3-compatible test server on 127.0.0.1 with an ephemeral port and prints "port N".
// Arguments: the folder it keeps objects in, the bucket to make, and "loose" to let requests
// whose signature it reckons differently through (it signs a bucket's own path without the
// trailing slash that listing requests carry).
'use strict'
const S3rver = require('@20minutes/s3rver')

const [directory, bucket, mode] = process.argv.slice(2)
const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  allowMismatchedSignatures: mode === 'loose',
  vhostBuckets: false,
  configureBuckets: [{ name: bucket }],
})
server.run().then(
  (address) => process.stdout.write(`port ${address.port}\n`),
  (error) => {
    process.stderr.write(`${error}\n`)
    process.exit(1)
  },
)
process.stdin.on('end', () => process.exit(0))
process.stdin.resume()

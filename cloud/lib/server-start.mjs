// Loaded before the server itself (node --import, scripts/cloud-peer): the server's modules
// subscribe to the shared store's channels as they load, and its start reads through the store's
// locks, each command failing after 2 s when Redis does not answer. So a process waits for Redis
// to answer before the server starts (a Redis paused or slow for a while delays the start
// instead of failing it), and gives up with a plain line after STORE_WAIT_MS, for its supervisor
// to start it again later.

import { awaitStore, hearUnheardStoreFailures } from './store-failures.mjs';

const STORE_WAIT_MS = Number(process.env.BRINDO_STORE_WAIT_MS ?? 30000);

// As the server's own log lines are written (LOG_STYLE=raw).
const line = (level, msg, err) =>
    process.stderr.write(`${JSON.stringify({ level, time: Date.now(), pid: process.pid, msg,
        ...(err ? { err: { type: err.name, message: err.message } } : {}) })}\n`);

hearUnheardStoreFailures((reason) => line(40, 'a command of the shared store failed unheard', reason));

if (process.env.REDIS_ENABLED === 'true' && process.env.REDIS_HOST && process.env.REDIS_PORT) {
    const host = process.env.REDIS_HOST;
    const port = Number(process.env.REDIS_PORT);
    const answered = await awaitStore(host, port, {
        within: STORE_WAIT_MS,
        waiting: () => line(40, `the shared store (Redis at ${host}:${port}) does not answer; waiting for it`),
    });
    if (!answered) {
        line(50, `the shared store (Redis at ${host}:${port}) did not answer within ${STORE_WAIT_MS / 1000} s; not starting`);
        process.exit(1);
    }
}

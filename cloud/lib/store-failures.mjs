// Failures of the shared store of the server's processes (Redis): its commands fail after
// REDIS_COMMAND_TIMEOUT when it does not answer, and the server answers 503 meanwhile. Where a
// promise of such a command is left unheard (the server subscribes to its channels as its
// modules load, before any extension runs), the failure ends no process; anything else unheard
// still does.

import net from 'node:net';

export const storeFailed = (error) =>
    error instanceof Error &&
    (error.name === 'StoreUnavailable' || error.cause?.name === 'StoreUnavailable' ||
        error.name === 'MaxRetriesPerRequestError' ||
        ['Command timed out', 'Connection is closed.'].includes(error.message));

const INSTALLED = Symbol.for('brindo.store-failures-heard');

// Once per process, however often it is asked.
export function hearUnheardStoreFailures(warn) {
    if (process[INSTALLED]) return;
    process[INSTALLED] = true;
    process.on('unhandledRejection', (reason) => {
        if (!storeFailed(reason)) throw reason;
        warn(reason);
    });
}

// Whether Redis at host:port answers a PING within `ms` (any answer: a refusal for want of a
// password is one too).
export function storeAnswers(host, port, ms) {
    return new Promise((resolve) => {
        const socket = net.connect({ host, port });
        const done = (answered) => {
            clearTimeout(timer);
            socket.destroy();
            resolve(answered);
        };
        const timer = setTimeout(() => done(false), ms);
        socket.once('connect', () => socket.write('PING\r\n'));
        socket.once('data', () => done(true));
        socket.once('error', () => done(false));
        socket.once('close', () => done(false));
    });
}

// Waits until the store answers, asking again every `every` ms; false after `within` ms.
export async function awaitStore(host, port, { within, every = 500, waiting = () => {} }) {
    const deadline = Date.now() + within;
    let told = false;
    for (;;) {
        if (await storeAnswers(host, port, Math.max(1, Math.min(2000, deadline - Date.now())))) return true;
        if (Date.now() >= deadline) return false;
        if (!told) waiting();
        told = true;
        await new Promise((resolve) => setTimeout(resolve, every));
    }
}

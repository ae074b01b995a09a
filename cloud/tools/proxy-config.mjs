// Writes the proxy's configuration for an instance: cloud/proxy/nginx.conf with its values filled in.
//
//   node cloud/tools/proxy-config.mjs <out> <instance> <proxy dir> <port> <server port>[,<port>…]
//
// The server's ports are those of its processes (one on SQLite, several on PostgreSQL): a line of
// the template that names @SERVER_PORT@ stands once for each, so each upstream lists them all.
// The body bounds are the guard's own, read from where the guard reads them, so the proxy never
// passes a body the server would refuse for its size, nor refuses one it would take: the sign-in
// family's and a guest's order's from lib/input-bounds.mjs, an upload's from the server's
// FILES_MAX_UPLOAD_SIZE and the form around the file, an import's as the guard counts it,
// everything else the server's MAX_PAYLOAD_SIZE. The rates and counts per address are the instance's (cloud/peer.json),
// and the proxy's connections are sized from them for a crowd of CROWD_ADDRESSES addresses. The
// sign-in family's way to the server has room for the strangers the guard keeps on their way
// (lib/sign-in-bounds.mjs) and for many more, so the guard, which can tell the known from
// strangers, decides which wait and which are refused (at once).

import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import bytes from 'bytes';

import { SMALL_BODIES } from '../lib/input-bounds.mjs';
import { STRANGERS_KEPT } from '../lib/sign-in-bounds.mjs';

const cloud = join(dirname(fileURLToPath(import.meta.url)), '..');

// The form around an uploaded file (its title field, the parts' headers and boundaries) that the
// guard allows beside the file (brindo-guard/user-bounds.js), and the most bytes of an
// administrator's import request (brindo-guard/write-gates.js).
export const UPLOAD_ENVELOPE = 64 * 1024;
export const MAX_IMPORT_BYTES = 10 * 1024 * 1024;

// The crowd the proxy has room for: this many addresses, each with its bound of requests on their
// way (two connections each: the caller's, and the proxy's own to the server). A quarter more
// covers connections not counted yet (headers on their way, kept-alive ones between requests)
// and the uneven share of each worker; a worker's descriptors are those and its files.
export const CROWD_ADDRESSES = 50;
const SPARE_FILES = 1024;
// The sign-in family's connections to the server at once: the strangers the guard keeps, and three
// times as many known ones or ones on their way to a refusal, within the server's queue of
// connections not yet taken (Node's 511): more at once, from a crowd, overflow it, and the
// server's connections are refused or reset under everyone's requests.
export const SIGN_INS_AT_ONCE = 4 * STRANGERS_KEPT;

// Workers and their connections for `perAddress` requests at once, within `fileLimit` descriptors
// a process may hold.
export function workersFor(perAddress, fileLimit) {
    const needed = Math.ceil(2 * CROWD_ADDRESSES * perAddress * 1.25);
    const workers = Math.max(2, Math.ceil(needed / (fileLimit - SPARE_FILES)));
    const connections = Math.ceil(needed / workers);
    return { workers, connections, files: Math.min(fileLimit, connections + SPARE_FILES) };
}

// The most descriptors this machine lets a process hold (its hard limit, which nginx may raise
// its own to).
function fileLimit() {
    const line = /^Max open files\s+\S+\s+(\S+)/m.exec(readFileSync('/proc/self/limits', 'utf8'));
    return line && line[1] !== 'unlimited' ? Number(line[1]) : 1048576;
}

const smallBody = (...prefix) => {
    const found = SMALL_BODIES.find(([path]) => path.join('/') === prefix.join('/'));
    if (!found) throw new Error(`no body bound for /${prefix.join('/')}`);
    return found[1];
};

// The values of the template's @NAME@s for an instance. env: the server's environment.
export function proxySettings({ instance, proxyDir, port, serverPort, env = process.env }) {
    const serverPorts = String(serverPort).split(',').map(Number);
    if (serverPorts.some((p) => !Number.isInteger(p) || p <= 0)) throw new Error(`"${serverPort}" names no ports`);
    const peer = JSON.parse(readFileSync(join(cloud, 'peer.json'), 'utf8'));
    const proxy = peer.instances[instance]?.proxy;
    if (!proxy) throw new Error(`cloud/peer.json names no proxy settings for "${instance}"`);
    const serverBody = bytes.parse(env.MAX_PAYLOAD_SIZE ?? '1mb');
    const largestFile = bytes.parse(env.FILES_MAX_UPLOAD_SIZE ?? '33554433');
    const { workers, connections, files } = workersFor(proxy.connectionsPerAddress, fileLimit());
    return {
        PROXY_DIR: proxyDir,
        PORT: Number(port),
        SERVER_PORT: serverPorts,
        // nginx passes the sign-in family to the processes together at most this many at once.
        SIGN_INS_PER_PROCESS: Math.ceil(SIGN_INS_AT_ONCE / serverPorts.length),
        // The requests each process is given at once (a realtime socket apart); past them in
        // every process the proxy answers 429 with Retry-After at once.
        REQUESTS_PER_PROCESS: proxy.requestsPerProcess,
        CONNECTIONS_PER_ADDRESS: proxy.connectionsPerAddress,
        CROWD_ADDRESSES,
        WORKERS: workers,
        WORKER_CONNECTIONS: connections,
        WORKER_FILES: files,
        SIGN_IN_RATE: proxy.signInRate,
        SIGN_IN_BURST: proxy.signInBurst,
        SIGN_INS_AT_ONCE: SIGN_INS_AT_ONCE,
        SOCKET_OPEN_RATE: proxy.socketOpenRate,
        SOCKET_OPEN_BURST: proxy.socketOpenBurst,
        DEFAULT_BODY: serverBody,
        SIGN_IN_BODY: Math.min(smallBody('auth'), serverBody),
        GUEST_BODY: Math.min(smallBody('api', 'public'), serverBody),
        UPLOAD_BODY: largestFile + UPLOAD_ENVELOPE,
        IMPORT_BODY: MAX_IMPORT_BYTES,
    };
}

export function renderProxyConfig(settings) {
    const template = readFileSync(join(cloud, 'proxy', 'nginx.conf'), 'utf8');
    const fill = (line, values) => line.replace(/@([A-Z_]+)@/g, (_, name) => {
        if (!(name in values)) throw new Error(`the proxy template names @${name}@, which has no value`);
        const value = String(values[name]);
        // A value is one word of nginx's: no quote, brace, semicolon or blank can end a directive.
        if (!/^[A-Za-z0-9_./-]+$/.test(value)) throw new Error(`@${name}@ = "${value}" is not one word`);
        return value;
    });
    const ports = [settings.SERVER_PORT].flat();
    return template.split('\n').map((line) => line.includes('@SERVER_PORT@')
        ? ports.map((port) => fill(line, { ...settings, SERVER_PORT: port })).join('\n')
        : fill(line, settings)).join('\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [out, instance, proxyDir, port, serverPort] = process.argv.slice(2);
    if (!serverPort) {
        console.error('usage: proxy-config.mjs <out> <instance> <proxy dir> <port> <server port>');
        process.exit(2);
    }
    writeFileSync(out, renderProxyConfig(proxySettings({ instance, proxyDir, port, serverPort })));
}

// Raw connections to the server, as a broken link or a hostile caller makes them: shared by the
// server's tests and bench/cloud_tenant_burst.mjs.

import { connect } from 'node:net';

// Six reads of `token` pipelined on one connection to `baseUrl`, which is cut `afterMs` after
// they are sent.
export function pipelinedCut(baseUrl, token, afterMs) {
    const { hostname, port } = new URL(baseUrl);
    const read = `GET /items/Customers?limit=1&fields=id HTTP/1.1\r\nHost: ${hostname}\r\n` +
        `Authorization: Bearer ${token}\r\n\r\n`;
    return new Promise((resolve, reject) => {
        const socket = connect(Number(port), hostname, () => {
            socket.write(read.repeat(6), () => setTimeout(() => {
                socket.destroy();
                resolve();
            }, afterMs));
        });
        socket.on('error', reject);
    });
}

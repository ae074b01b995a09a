// A shop of many customers, written straight into the test server's database: through the
// server, 50,000 customers would take minutes of requests. Shared by the server's tests, the
// application's peer tests and bench/cloud_tenant_burst.mjs. Run as a program:
//
//   node cloud/tests/big-shop.mjs <tenant> <count> <name>
//
// with BRINDO_TEST_CLOUD_CREDENTIALS naming the test server's credentials (in its run folder):
// the tenant of that name (in the credentials) then holds at least that many customers of that
// name.

import { randomUUID } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import knex from 'knex';

// The database of the server whose run folder is `runDir` (cloud/.run/<instance>).
export function serverDatabase(runDir) {
    const engineFile = join(runDir, 'engine');
    const postgres = existsSync(engineFile) && readFileSync(engineFile, 'utf8').trim() === 'postgres';
    if (!postgres) {
        return knex({
            client: 'sqlite3',
            connection: { filename: join(runDir, 'data.db') },
            useNullAsDefault: true,
            // The server writes beside this connection.
            pool: { afterCreate: (connection, done) => connection.run('PRAGMA busy_timeout = 30000', done) },
        });
    }
    const secrets = readFileSync(join(runDir, 'secrets.env'), 'utf8');
    return knex({
        client: 'pg',
        connection: {
            host: '127.0.0.1',
            port: Number(readFileSync(join(runDir, 'db-port'), 'utf8')),
            database: 'brindo',
            user: 'brindo',
            password: /^DB_PASSWORD=(.*)$/m.exec(secrets)[1],
        },
    });
}

// Makes `tenant` hold at least `count` live customers named `name` (those made before count), as
// the server would store them: an id and a device's id each, a creation time, no update yet.
// Answers how many it holds.
export async function seedCustomers(db, tenant, count, name) {
    const [{ held }] = await db('Customers')
        .where({ subscription: tenant, name })
        .count({ held: 'id' });
    const sqlite = db.client.config.client === 'sqlite3';
    // The server's own form of a time on each engine.
    const now = sqlite ? Date.now() : new Date();
    const rows = [];
    for (let i = Number(held); i < count; i += 1) {
        rows.push({
            id: randomUUID(),
            subscription: tenant,
            local_id: randomUUID(),
            is_deleted: false,
            date_created: now,
            name,
            phone: `08${String(i).padStart(10, '0')}`,
        });
    }
    // SQLite's multi-row insert is a compound select of at most 500 terms.
    await db.batchInsert('Customers', rows, sqlite ? 400 : 5000);
    return Math.max(Number(held), count);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [tenantName, count, name] = process.argv.slice(2);
    const credentials = process.env.BRINDO_TEST_CLOUD_CREDENTIALS;
    const tenant = JSON.parse(readFileSync(credentials, 'utf8')).tenants[tenantName]?.subscription;
    if (!tenant || !(Number(count) > 0) || !name) {
        console.error('usage: node big-shop.mjs <tenant> <count> <name>');
        process.exit(2);
    }
    const db = serverDatabase(dirname(credentials));
    try {
        console.log(await seedCustomers(db, tenant, Number(count), name));
    } finally {
        await db.destroy();
    }
}

// The jobs flow writes a device's stages, job fields, stage logs and photos keyed by the device's
// ids, under the caller's rights and tenant; "read" then gives them back to the mirror.

import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { accounts, call, session, skip, tenant, userOf } from './peer.mjs';

describe('jobs flow', { skip }, () => {
    let owner;
    let kasir;
    let other;
    let flow;
    // One flow call as the device makes it; answers the flow's own answer.
    const send = async (who, action, input) => {
        const answer = await who.post(flow, { action, input: { request_id: randomUUID(), ...input } });
        assert.equal(answer.status, 200, answer.text);
        return answer.body;
    };
    // Every page of "read", as the mirror reads it.
    const readAll = async (who) => {
        const all = { total: 0, statuses: [], logs: [], attachments: [] };
        for (let offset = 0; offset === 0 || offset < all.total; offset += 50) {
            const answer = await send(who, 'read', { kind: 'jobs-cloud', offset });
            assert.equal(answer.ok, true, JSON.stringify(answer));
            all.total = answer.data.total;
            all.statuses = answer.data.statuses;
            all.logs.push(...answer.data.logs);
            all.attachments.push(...answer.data.attachments);
        }
        return all;
    };
    const newOrder = async (who, tenantName) => {
        const localId = randomUUID();
        const id = await who.create('Orders', {
            local_id: localId,
            status: 'Completed',
            branch: tenant(tenantName).branch,
        });
        return { localId, id };
    };
    const upload = async (who, bytes) => {
        const data = new FormData();
        data.append('title', 'Lampiran Brindo test');
        data.append('file', new Blob([bytes], { type: 'image/png' }), 'foto.png');
        const answer = await who.post('/files', data);
        assert.equal(answer.status, 200, answer.text);
        return answer.body.data.id;
    };
    const stage = (localId, name, sort) => ({
        local_id: localId, name, sort, color: '#2196F3', is_final: false, notify: true,
        is_deleted: false,
    });

    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        kasir = await session(userOf('demo', 'kasir'));
        other = await session(userOf('other', 'owner'));
        flow = `/flows/trigger/${accounts.flows.jobs}`;
    });

    test('a mark and a stage change with a photo come back through read, once', async () => {
        const order = await newOrder(owner, 'demo');
        const received = `diterima-${randomUUID()}`;
        const working = `diproses-${randomUUID()}`;
        const markLog = randomUUID();
        const changeLog = randomUUID();
        const photoId = randomUUID();
        const bytes = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 255, 1, 2, 3]);

        // As the device does it: the change first, then the whole upload.
        await send(owner, 'job-change', {
            orderLocalId: order.localId, expectedStatusLocalId: null,
            statusLocalId: received, logLocalId: markLog, actorName: 'Budi', note: null,
            promisedAt: null, updatePromisedAt: false,
        });
        const fileId = await upload(owner, bytes);
        const migrate = async () => {
            const conflicts = [];
            for (const input of [
                { statuses: [stage(received, 'Diterima', 0), stage(working, 'Diproses', 1)] },
                { jobs: [{ order_local_id: order.localId, status_local_id: working,
                    promised_at: '2026-12-20T10:00:00.000Z' }] },
                { logs: [
                    { local_id: markLog, order_local_id: order.localId, status_from: null,
                        status_to: received, at: '2026-12-15T01:00:00.000Z', by_user: null,
                        by_user_name: 'Budi', note: null },
                    { local_id: changeLog, order_local_id: order.localId,
                        status_from: received, status_to: working,
                        at: '2026-12-15T02:00:00.000Z', by_user: null, by_user_name: 'Budi',
                        note: 'mulai' },
                ] },
            ]) {
                const answer = await send(owner, 'job-cloud-migrate', input);
                assert.equal(answer.ok, true, JSON.stringify(answer));
                conflicts.push(...answer.data.conflicts);
            }
            const saved = await send(owner, 'attachment-save', {
                local_id: photoId, order_local_id: order.localId, job_status_log: changeLog,
                file: fileId, kind: 'photo', caption: null, checksum: 'x',
                mime_type: 'image/png', size: bytes.length,
                created_at: '2026-12-15T02:00:00.000Z',
            });
            assert.equal(saved.ok, true, JSON.stringify(saved));
            return conflicts;
        };
        assert.deepEqual(await migrate(), []);
        const first = await readAll(owner);
        // A repeated upload adds nothing.
        assert.deepEqual(await migrate(), []);
        const data = await readAll(owner);
        assert.equal(data.total, first.total);
        assert.equal(data.statuses.length, first.statuses.length);

        const byLocal = (rows, id) => rows.filter((r) => r.local_id === id);
        const [workingRow] = byLocal(data.statuses, working);
        assert.equal(workingRow.name, 'Diproses');
        const [receivedRow] = byLocal(data.statuses, received);
        const logs = byLocal(data.logs, changeLog);
        assert.equal(logs.length, 1);
        assert.equal(logs[0].orders, order.id);
        assert.equal(logs[0].status_from, receivedRow.id);
        assert.equal(logs[0].status_to, workingRow.id);
        assert.equal(logs[0].note, 'mulai');
        assert.equal(byLocal(data.logs, markLog).length, 1);
        const photos = byLocal(data.attachments, photoId);
        assert.equal(photos.length, 1);
        assert.equal(photos[0].file, fileId);
        assert.equal(photos[0].orders, order.id);
        assert.equal(photos[0].job_status_log, logs[0].id);
        assert.equal(photos[0].subscription, tenant('demo').subscription);

        const stored = await owner.get(`/items/Orders/${order.id}?fields=job_status,promised_at`);
        assert.equal(stored.body.data.job_status, workingRow.id);
        assert.ok(String(stored.body.data.promised_at).startsWith('2026-12-20T10:00:00'));
        const asset = await fetch(`${process.env.BRINDO_TEST_CLOUD_URL}/assets/${fileId}`, {
            headers: { Authorization: `Bearer ${owner.token}` },
        });
        assert.deepEqual(new Uint8Array(await asset.arrayBuffer()), bytes);
    });

    test('a cashier moves jobs on but changes no stage the owner keeps', async () => {
        const order = await newOrder(owner, 'demo');
        const local = `siap-${randomUUID()}`;
        const kept = stage(local, 'Siap diambil', 2);
        await send(owner, 'job-cloud-migrate', { statuses: [kept] });
        const same = await send(kasir, 'job-cloud-migrate', { statuses: [kept] });
        assert.deepEqual(same.data.conflicts, []);
        const job = await send(kasir, 'job-cloud-migrate', {
            jobs: [{ order_local_id: order.localId, status_local_id: local, promised_at: null }],
        });
        assert.deepEqual(job.data.conflicts, []);
        const renamed = await send(kasir, 'job-cloud-migrate', {
            statuses: [{ ...kept, name: 'Diganti kasir' }],
        });
        assert.deepEqual(renamed.data.conflicts.map((c) => c.local_id), [local]);
        const [status] = (await readAll(owner)).statuses.filter((s) => s.local_id === local);
        assert.equal(status.name, 'Siap diambil');
    });

    test('a job whose order is not in the cloud is a conflict, and nothing is written', async () => {
        const missing = randomUUID();
        const answer = await send(kasir, 'job-cloud-migrate', {
            jobs: [{ order_local_id: missing, status_local_id: 'x', promised_at: null }],
        });
        assert.equal(answer.ok, true, JSON.stringify(answer));
        assert.deepEqual(answer.data.conflicts.map((c) => c.local_id), [missing]);
        const change = await send(kasir, 'job-change', {
            orderLocalId: missing, expectedStatusLocalId: null, statusLocalId: 'x',
            logLocalId: randomUUID(), actorName: 'Sari', note: null, promisedAt: null,
            updatePromisedAt: false,
        });
        assert.equal(change.data.conflicts.length, 1);
        const photo = await send(kasir, 'attachment-save', {
            local_id: randomUUID(), order_local_id: missing, file: randomUUID(), kind: 'photo',
        });
        assert.equal(photo.ok, false);
    });

    test('another tenant neither reaches nor changes the jobs and photos', async () => {
        const order = await newOrder(owner, 'demo');
        const statusLocal = `diterima-${randomUUID()}`;
        const photoLocal = randomUUID();
        const fileId = await upload(owner, new Uint8Array([1, 2, 3]));
        await send(owner, 'job-cloud-migrate', { statuses: [stage(statusLocal, 'Diterima', 0)] });
        await send(owner, 'job-cloud-migrate', {
            jobs: [{ order_local_id: order.localId, status_local_id: statusLocal, promised_at: null }],
        });
        const saved = await send(owner, 'attachment-save', {
            local_id: photoLocal, order_local_id: order.localId, file: fileId, kind: 'photo',
        });
        assert.equal(saved.ok, true, JSON.stringify(saved));

        // The same device ids from tenant B: B's own order is unknown, A's file is not B's.
        const theirs = await send(other, 'job-cloud-migrate', {
            jobs: [{ order_local_id: order.localId, status_local_id: statusLocal, promised_at: null }],
        });
        assert.equal(theirs.data.conflicts.length, 1);
        const change = await send(other, 'job-change', {
            orderLocalId: order.localId, expectedStatusLocalId: statusLocal,
            statusLocalId: null, logLocalId: null, actorName: 'X', note: null,
            promisedAt: null, updatePromisedAt: false,
        });
        assert.equal(change.data.conflicts.length, 1);
        const otherOrder = await newOrder(other, 'other');
        const stolen = await send(other, 'attachment-save', {
            local_id: photoLocal, order_local_id: otherOrder.localId, file: fileId, kind: 'photo',
        });
        assert.equal(stolen.ok, false);
        // B's own stage of the same local id is B's row, not A's.
        await send(other, 'job-cloud-migrate', { statuses: [stage(statusLocal, 'Milik B', 0)] });

        const mine = await readAll(owner);
        const [status] = mine.statuses.filter((s) => s.local_id === statusLocal);
        assert.equal(status.name, 'Diterima');
        assert.equal(mine.attachments.filter((a) => a.local_id === photoLocal)[0].orders, order.id);
        const stored = await owner.get(`/items/Orders/${order.id}?fields=job_status`);
        assert.equal(stored.body.data.job_status, status.id);
        const seen = await readAll(other);
        assert.equal(seen.attachments.filter((a) => a.file === fileId).length, 0);
        assert.equal(seen.statuses.filter((s) => s.id === status.id).length, 0);
        assert.equal((await call(other.token, 'GET', `/assets/${fileId}`)).status, 403);
    });
});

// Uploaded files stay in their tenant: where a file lies on disk is the server's choice, so no
// upload or record can overwrite or reach another tenant's bytes.

import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { admin, call, session, skip, tenant, uniqueText, userOf } from './peer.mjs';

// A multipart upload; metadata fields go before the file part, as Directus requires.
function form(bytes, fields = {}, name = 'catatan.txt') {
    const data = new FormData();
    for (const [key, value] of Object.entries(fields)) data.append(key, value);
    data.append('file', new Blob([bytes], { type: 'text/plain' }), name);
    return data;
}

describe('files', { skip }, () => {
    let owner;
    let kasir;
    let other;
    let file;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        kasir = await session(userOf('demo', 'kasir'));
        other = await session(userOf('other', 'owner'));
        const upload = await kasir.post('/files', form('punya toko demo'));
        assert.equal(upload.status, 200, upload.text);
        file = upload.body.data;
    });

    const bytesOf = async (session, id) => (await call(session.token, 'GET', `/assets/${id}`)).text;

    test('an upload gets the tenant and is read back by the tenant only', async () => {
        assert.equal(file.subscription, tenant('demo').subscription);
        assert.equal(await bytesOf(owner, file.id), 'punya toko demo');
        assert.equal((await call(other.token, 'GET', `/assets/${file.id}`)).status, 403);
        assert.equal((await other.get(`/files/${file.id}`)).status, 403);
    });

    test('no caller chooses where a file lies, on upload, create or update', async () => {
        const onto = { filename_disk: file.filename_disk };
        const attacks = [
            ['an upload onto another file', () => other.post('/files', form('ditimpa', onto))],
            ['an upload into another storage', () =>
                other.post('/files', form('x', { storage: 'elsewhere' }))],
            ['an upload with a chosen id', () =>
                other.post('/files', form('x', { id: crypto.randomUUID() }))],
            ['a record pointing at another file', () =>
                other.post('/files', { ...onto, type: 'text/plain', storage: 'local' })],
            ['moving an own file onto another', async () => {
                const own = await other.post('/files', form('milik lain'));
                return other.patch(`/files/${own.body.data.id}`, onto);
            }],
        ];
        for (const [what, attack] of attacks) {
            const answer = await attack();
            // An unknown storage fails inside Directus (500) before any record is made.
            assert.ok(answer.status >= 400, `${what}: ${answer.status} ${answer.text}`);
        }
        assert.equal(await bytesOf(owner, file.id), 'punya toko demo');
        const sameDisk = await (await admin()).get(
            `/files?filter[filename_disk][_eq]=${file.filename_disk}&fields=id`,
        );
        assert.deepEqual(sameDisk.body.data, [{ id: file.id }]);
    });

    test('nobody but an administrator replaces a file\'s bytes', async () => {
        for (const s of [owner, other]) {
            const answer = await call(s.token, 'PATCH', `/files/${file.id}`, form('diganti'));
            assert.equal(answer.status, 403, answer.text);
        }
        assert.equal(await bytesOf(owner, file.id), 'punya toko demo');
    });

    test('only an owner or admin uploads a file named like a backup', async () => {
        const admin = await session(userOf('demo', 'admin'));
        const prefix = `brindo-backup-${tenant('demo').subscription}-${uniqueText('uji')}-`;
        const listed = async () => {
            const filter = JSON.stringify({ filename_download: { _starts_with: prefix } });
            const answer = await owner.get(
                `/files?filter=${encodeURIComponent(filter)}&fields=filename_download&limit=-1`,
            );
            return answer.body.data.map((f) => f.filename_download);
        };
        for (const name of [`${prefix}20991231-235959.zip`, `${prefix.toUpperCase()}1.zip`,
            `cadangan-${prefix}.ZIP`]) {
            const answer = await kasir.post('/files', form('PK palsu', {}, name));
            // Refused by the cashier's upload rule: a failed validation of the name.
            assert.equal(answer.status, 400, `${name}: ${answer.text}`);
            assert.equal(answer.body.errors[0].extensions.code, 'FAILED_VALIDATION');
            assert.equal(answer.body.errors[0].extensions.field, 'filename_download');
        }
        assert.deepEqual(await listed(), []);
        const photo = await kasir.post('/files', form('foto', {}, 'foto-pesanan.jpg'));
        assert.equal(photo.status, 200, photo.text);
        for (const [who, as] of [['owner', owner], ['admin', admin]]) {
            const answer = await as.post('/files', form('PK', {}, `${prefix}${who}.zip`));
            assert.equal(answer.status, 200, `${who}: ${answer.text}`);
        }
        assert.deepEqual((await listed()).sort(), [`${prefix}admin.zip`, `${prefix}owner.zip`]);
    });

    test('only the owner deletes, and only the tenant\'s files', async () => {
        assert.equal((await kasir.delete(`/files/${file.id}`)).status, 403);
        assert.equal((await other.delete(`/files/${file.id}`)).status, 403);
        assert.equal(await bytesOf(owner, file.id), 'punya toko demo');
        const spare = await owner.post('/files', form('cadangan'));
        assert.equal((await owner.delete(`/files/${spare.body.data.id}`)).status, 204);
        assert.equal((await call(owner.token, 'GET', `/assets/${spare.body.data.id}`)).status, 403);
    });
});

// Statement numbers are the server's: a number the tenant holds already is never given again,
// whichever till sent it, however many at once; a free one is kept as sent, and an update never
// changes a stored number.

import assert from 'node:assert/strict';
import { randomInt } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { session, skip, tenant, userOf } from './peer.mjs';

// A day of its own for each run ("yyMMdd" form, no real date), so earlier numbers never count.
const day = () => `9${String(randomInt(0, 100000)).padStart(5, '0')}`;

describe('statement numbers', { skip }, () => {
    let owner;
    let admin;
    let other;
    before(async () => {
        owner = await session(userOf('demo', 'owner'));
        admin = await session(userOf('demo', 'admin'));
        other = await session(userOf('other', 'owner'));
    });

    const statement = (who, number, fields = {}) =>
        who.post('/items/AccountStatements?fields=id,number', {
            type: 'Debit',
            amount: 1000,
            entity: 'Manual',
            created_at: '2025-01-15T03:00:00.000Z',
            branch: tenant(who === other ? 'other' : 'demo').branch,
            ...(number === undefined ? {} : { number }),
            ...fields,
        });
    const numberOf = async (who, number, fields) => {
        const answer = await statement(who, number, fields);
        assert.equal(answer.status, 200, answer.text);
        return answer.body.data.number;
    };

    test('two tills sending the same number of a day get two numbers', async () => {
        const d = day();
        const cases = [
            ['the first till keeps its number', owner, `TRX/${d}/001`, `TRX/${d}/001`],
            ['the second till sends the same', admin, `TRX/${d}/001`, `TRX/${d}/002`],
            ['a number taken meanwhile', owner, `TRX/${d}/002`, `TRX/${d}/003`],
            ['a free number further on is kept', admin, `TRX/${d}/007`, `TRX/${d}/007`],
            ['the next one follows it', owner, `TRX/${d}/001`, `TRX/${d}/008`],
            ['a refund of the day counts apart', owner, `VOID/${d}/001`, `VOID/${d}/001`],
            ['another tenant keeps its own', other, `TRX/${d}/001`, `TRX/${d}/001`],
        ];
        for (const [what, who, sent, stored] of cases)
            assert.equal(await numberOf(who, sent), stored, what);
    });

    test('statements sent at once all get numbers of their own', async () => {
        const d = day();
        const answers = await Promise.all(
            Array.from({ length: 12 }, (_, i) =>
                statement(i % 2 ? owner : admin, `TRX/${d}/001`),
            ),
        );
        for (const answer of answers) assert.equal(answer.status, 200, answer.text);
        const numbers = answers.map((a) => a.body.data.number).sort();
        assert.deepEqual(
            numbers,
            Array.from({ length: 12 }, (_, i) => `TRX/${d}/${String(i + 1).padStart(3, '0')}`),
        );
    });

    test('a statement without a number, or with a taken one of no running part, gets one of its day', async () => {
        const free = `Modal awal ${day()}`;
        const cases = [
            ['no number', undefined, /^TRX\/250116\/[0-9]{3,}$/],
            ['an empty number', '', /^TRX\/250116\/[0-9]{3,}$/],
            ['a free number of another form', free, new RegExp(`^${free}$`)],
            ['the same again', free, /^TRX\/250116\/[0-9]{3,}$/],
        ];
        for (const [what, sent, stored] of cases) {
            // 20:00 UTC is the next day in Jakarta.
            const number = await numberOf(owner, sent, { created_at: '2025-01-15T20:00:00.000Z' });
            assert.match(number, stored, what);
        }
    });

    test('an update keeps the stored number', async () => {
        const answer = await statement(owner, `TRX/${day()}/001`);
        const { id, number } = answer.body.data;
        const taken = await numberOf(admin, `TRX/${day()}/001`);
        for (const [who, change] of [
            [owner, { number: taken }],
            [owner, { number: 'bebas', description: 'Diubah' }],
            [admin, { number: `TRX/${day()}/005` }],
        ]) {
            const patched = await who.patch(`/items/AccountStatements/${id}?fields=number`, change);
            assert.equal(patched.status, 200, patched.text);
            assert.equal(patched.body.data.number, number);
        }
    });
});

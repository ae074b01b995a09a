// What the server's modules may import from one another: an extension its own folder, lib/ and
// schema/; lib/ itself and schema/; schema/ only itself. So the extensions share rules through
// lib/, never by reaching into each other, and Directus loads each one with what it names.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const cloud = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function sourcesUnder(folder) {
    return readdirSync(join(cloud, folder), { recursive: true })
        .filter((name) => /\.m?js$/.test(name))
        .map((name) => join(folder, name));
}

// Every relative module a file imports, as a path under cloud/.
function relativeImports(file) {
    const text = readFileSync(join(cloud, file), 'utf8');
    const found = [];
    for (const match of text.matchAll(/(?:^|\n)\s*(?:import|export)\b[^'"]*?from\s*'(\.[^']*)'/g))
        found.push(relative(cloud, resolve(cloud, dirname(file), match[1])));
    return found;
}

function allowedFor(file) {
    const [top, extension] = file.split('/');
    if (top === 'extensions') return ['lib/', 'schema/', `extensions/${extension}/`];
    if (top === 'lib') return ['lib/', 'schema/'];
    return ['schema/'];
}

test('extensions share rules through lib/ and schema/ only', () => {
    const files = [...sourcesUnder('extensions'), ...sourcesUnder('lib'), ...sourcesUnder('schema')];
    const wrong = [];
    for (const file of files) {
        for (const target of relativeImports(file)) {
            if (!allowedFor(file).some((prefix) => target.startsWith(prefix)))
                wrong.push(`${file} imports ${target}`);
        }
    }
    assert.deepEqual(wrong, []);
    // The scan must see the imports at all, or it proves nothing.
    assert.ok(relativeImports('extensions/brindo-guard/index.js').includes('lib/sale-rules.mjs'));
});

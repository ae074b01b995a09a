// Small REST helper for the peer's set-up scripts (Node 20 fetch, loopback only).

export class RestError extends Error {
    constructor(method, path, status, body) {
        super(`${method} ${path} answered ${status}: ${body}`);
        this.status = status;
        this.body = body;
    }
}

export function client(baseUrl, token = null) {
    const call = async (method, path, body) => {
        const headers = { 'Content-Type': 'application/json' };
        if (token) headers.Authorization = `Bearer ${token}`;
        const response = await fetch(baseUrl + path, {
            method,
            headers,
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const text = await response.text();
        if (!response.ok) throw new RestError(method, path, response.status, text);
        return text ? JSON.parse(text).data : null;
    };
    return {
        get: (path) => call('GET', path),
        post: (path, body) => call('POST', path, body),
        patch: (path, body) => call('PATCH', path, body),
        delete: (path) => call('DELETE', path),
        withToken: (t) => client(baseUrl, t),
    };
}

export async function signIn(baseUrl, email, password) {
    const data = await client(baseUrl).post('/auth/login', { email, password });
    return client(baseUrl, data.access_token);
}

// The console's JSON API under /console/api/. Every change carries the
// X-Console header the server asks of writes; the session cookie goes with
// every request on its own (same origin).

export class ApiError extends Error {
  constructor(status, message, body) {
    super(message);
    this.status = status;
    this.body = body;
  }
}

const base = new URL('api/', new URL('.', document.baseURI)).pathname;

// Called with every 401 (the session is gone or never was).
let onSignedOut = () => {};
export function whenSignedOut(handler) { onSignedOut = handler; }

export async function request(method, path, body) {
  const headers = {Accept: 'application/json'};
  if (method !== 'GET') headers['X-Console'] = '1';
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const response = await fetch(base + path, {
    method,
    headers,
    credentials: 'same-origin',
    cache: 'no-store',
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch { data = null; }
  if (!response.ok) {
    const message = data?.error?.message ?? `${response.status} ${response.statusText}`;
    const error = new ApiError(response.status, message, data);
    if (response.status === 401 && path !== 'session') onSignedOut(error);
    throw error;
  }
  return data;
}

export const get = (path) => request('GET', path);
export const post = (path, body = {}) => request('POST', path, body);
export const put = (path, body) => request('PUT', path, body);
export const del = (path) => request('DELETE', path);

// "players?q=a&after=b" without the empty ones.
export function withQuery(path, query) {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value !== undefined && value !== null && value !== '') params.set(key, String(value));
  }
  const text = params.toString();
  return text ? `${path}?${text}` : path;
}

export function photoUrl(uid) {
  return `${base}players/${encodeURIComponent(uid)}/photo`;
}

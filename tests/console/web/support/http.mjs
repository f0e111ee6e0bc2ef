// Plain HTTP requests to the console API, with whatever headers a test
// chooses (a browser would not let a page forge Origin or Cookie).
import {request as send} from 'node:http';

// {status, headers, body (parsed JSON or text)}
export function request(url, {method = 'GET', headers = {}, body} = {}) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const req = send(url, {method, headers: {...(data ? {'Content-Type': 'application/json'} : {}), ...headers}, timeout: 15000}, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => {
        let parsed = text;
        try { parsed = JSON.parse(text); } catch { /* not JSON */ }
        resolve({status: res.statusCode, headers: res.headers, body: parsed});
      });
    });
    req.on('timeout', () => req.destroy(new Error(`${method} ${url}: no answer within 15 s`)));
    req.on('error', reject);
    if (data) req.write(data);
    req.end();
  });
}

// Signs in with the admin key; the session cookie ("vorkan_console=...") and the Set-Cookie line.
export async function session(consoleUrl, key) {
  const r = await request(new URL('api/session', consoleUrl), {method: 'POST', headers: {'X-Console': '1'}, body: {key}});
  if (r.status !== 200) throw new Error(`sign-in: ${r.status} ${JSON.stringify(r.body)}`);
  const setCookie = [r.headers['set-cookie']].flat()[0] ?? '';
  return {cookie: setCookie.split(';')[0], setCookie};
}

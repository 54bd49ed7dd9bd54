// A static file server for the built page, on 127.0.0.1 (or the given host) only.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".tsv": "text/tab-separated-values; charset=utf-8",
  ".png": "image/png",
};

// Answers the browser checks' addresses (checks.html): a table, a missing page, answers over a
// cap with and without a declared length, and a server slower than a time-out.
function answerCheck(name, res) {
  switch (name) {
    case "/__check/table":
      res.writeHead(200, {"content-type": types[".tsv"]}).end("Key\tEnglish\nhello\tHello\n");
      return true;
    case "/__check/missing":
      res.writeHead(404, {"content-type": "text/plain"}).end("no such table\n");
      return true;
    case "/__check/big":
      res.writeHead(200, {"content-type": "text/plain", "content-length": 4000}).end("x".repeat(4000));
      return true;
    case "/__check/big-chunked":
      res.writeHead(200, {"content-type": "text/plain"});
      res.write("x".repeat(800));
      setTimeout(() => res.end("y".repeat(800)), 50);
      return true;
    case "/__check/slow":
      setTimeout(() => res.writeHead(200).end("late\n"), 3000);
      return true;
    default:
      return false;
  }
}

// Serves `root` on host:port (port 0: any free one); resolves to the server once listening.
// With `checks`, the addresses of the browser checks are answered too.
export function serve(root, host = "127.0.0.1", port = 0, {checks = false} = {}) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (checks && name.startsWith("/__check/") && answerCheck(name, res)) return;
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(base, "." + name);
    // Nothing outside the page's folder, whatever the address says.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {"content-type": "text/plain"}).end("not found\n");
        return;
      }
      res.writeHead(200, {
        "content-type": types[path.extname(file)] || "application/octet-stream",
        "content-length": st.size,
        "cache-control": "no-cache",
      });
      if (req.method === "HEAD") return res.end();
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root = ".", host = "127.0.0.1", port = "8080"] = process.argv.slice(2);
  const server = await serve(root, host, Number(port));
  const {address, port: bound} = server.address();
  console.log(`Serving ${root} at http://${address}:${bound}/ (Ctrl-C stops)`);
}

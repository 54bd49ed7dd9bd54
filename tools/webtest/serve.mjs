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

// Serves `root` on host:port (port 0: any free one); resolves to the server once listening.
export function serve(root, host = "127.0.0.1", port = 0) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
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

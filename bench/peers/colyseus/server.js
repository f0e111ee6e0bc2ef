// The benchmark anchor: a Colyseus 0.16 room of two players that relays
// every message to the other player, as the relay does. Listens on loopback;
// prints "listening on HOST:PORT" first.
const { Server, Room } = require("@colyseus/core");
const { WebSocketTransport } = require("@colyseus/ws-transport");

class RaceRoom extends Room {
  onCreate() {
    this.maxClients = 2;
    this.autoDispose = true;
    this.onMessage("*", (client, type, message) => {
      for (const other of this.clients) if (other !== client) other.send(type, message);
    });
  }
  onJoin() {
    if (this.clients.length === 2) this.broadcast("start", 1);
  }
}

const port = Number(process.argv[2] || 0);
const transport = new WebSocketTransport();
const gameServer = new Server({ transport, greet: false });
gameServer.define("race", RaceRoom).filterBy(["pair"]);
gameServer.listen(port, "127.0.0.1").then(() => {
  const address = transport.server.address();
  console.log(`listening on 127.0.0.1:${address.port}`);
});
process.on("SIGTERM", () => process.exit(0));

#pragma once

// Test helper: an HTTP server on 127.0.0.1 (a free port) in its own thread, serving bodies
// by path with the faults a pack source can show: an error status, a connection dropped
// mid-body, a body that stalls, a server that ignores Range or answers another range than
// the one asked for. It answers Range requests
// ("bytes=N-") itself with 206 or 416, sends each body's ETag (a digest of the body) and
// answers a matching If-None-Match with 304, and records each request's path, Range and
// If-None-Match headers and the status it answered.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace httplib {
class Server;
}

namespace engine::test_packs {

class TestHttpServer {
 public:
  enum class Behaviour {
    Serve,        // the body, or the asked-for range of it
    Status,       // `status` with a short text body
    DropAfter,    // sends `after` bytes of the body, then closes the connection
    StallAfter,   // sends `after` bytes, then nothing until the route changes
    IgnoreRange,  // the whole body with 200, whatever the Range
    WrongRange,   // to "bytes=N-" with N > 0: 206 with the body from byte 0, saying so
  };
  struct Route {
    std::string body;
    Behaviour behaviour = Behaviour::Serve;
    int status = 200;
    std::size_t after = 0;
    bool etag = true;  // Serve: with an ETag, and 304 to a request that names it
  };
  struct Seen {
    std::string path;
    std::string range;  // the Range header, empty when none
    std::string if_none_match;
    int status = 0;
  };

  enum class Protocol { Http, Https };
  // Https: with a certificate of its own, signed by itself, which no client trusts.
  explicit TestHttpServer(Protocol protocol = Protocol::Http);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::string url() const;
  // Sets what `path` answers from now on; a body stalled on it is released.
  void route(const std::string& path, Route route);
  void serve(const std::string& path, std::string body) { route(path, Route{std::move(body)}); }
  // The routes `path` answers its next requests with, one each; the last one stays.
  void route_sequence(const std::string& path, std::vector<Route> routes);
  std::vector<Seen> seen() const;
  int hits(const std::string& path) const;

 private:
  struct State;
  // Before the server, which is made with its key and certificate from here.
  std::optional<test_support::TempFolder> key_folder_;
  std::shared_ptr<State> state_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string scheme_ = "http";
};

}  // namespace engine::test_packs

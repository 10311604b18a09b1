#include "backends/packs/test_http_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <stdexcept>

namespace engine::test_packs {

struct TestHttpServer::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, Route> routes;
  std::vector<Seen> seen;
  int generation = 0;  // bumped by every route change, which releases stalled bodies
  bool closing = false;
};

namespace {

// The first byte of "bytes=N-", or -1 when there is no such header.
long long range_start(const httplib::Request& request) {
  const std::string header = request.get_header_value("Range");
  if (!header.starts_with("bytes=")) return -1;
  long long start = -1;
  std::from_chars(header.data() + 6, header.data() + header.size(), start);
  return start;
}

}  // namespace

TestHttpServer::TestHttpServer()
    : state_(std::make_shared<State>()), server_(std::make_unique<httplib::Server>()) {
  server_->Get(".*", [state = state_](const httplib::Request& request,
                                      httplib::Response& response) {
    // httplib would apply the Range itself (and in 0.11 gets it wrong); this server answers
    // ranges on its own, so the parsed ranges are dropped.
    const_cast<httplib::Request&>(request).ranges.clear();
    Route route;
    int generation = 0;
    {
      std::lock_guard lock(state->mutex);
      state->seen.push_back({request.path, request.get_header_value("Range")});
      auto it = state->routes.find(request.path);
      if (it == state->routes.end()) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
      }
      route = it->second;
      generation = state->generation;
    }
    if (route.behaviour == Behaviour::Status) {
      response.status = route.status;
      response.set_content("status " + std::to_string(route.status), "text/plain");
      return;
    }

    auto body = std::make_shared<std::string>(std::move(route.body));
    std::size_t start = 0;
    const long long asked = route.behaviour == Behaviour::IgnoreRange ? -1 : range_start(request);
    if (asked >= 0) {
      if (static_cast<std::size_t>(asked) >= body->size()) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
        return;
      }
      start = static_cast<std::size_t>(asked);
      response.status = 206;
      response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                               std::to_string(body->size() - 1) + "/" +
                                               std::to_string(body->size()));
    } else {
      response.status = 200;
    }
    const std::size_t cut =
        route.behaviour == Behaviour::DropAfter || route.behaviour == Behaviour::StallAfter
            ? route.after
            : body->size();
    const Behaviour behaviour = route.behaviour;
    response.set_content_provider(
        body->size() - start, "application/octet-stream",
        [state, body, start, cut, behaviour, generation](std::size_t offset, std::size_t length,
                                                         httplib::DataSink& sink) {
          const std::size_t at = start + offset;
          if (at < cut) {
            const std::size_t give = std::min({length, cut - at, std::size_t{64 * 1024}});
            return sink.write(body->data() + at, give);
          }
          if (behaviour == Behaviour::StallAfter) {
            std::unique_lock lock(state->mutex);
            state->changed.wait_for(lock, std::chrono::seconds(60), [&] {
              return state->closing || state->generation != generation;
            });
          }
          return false;  // closes the connection before the body's end
        });
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
  }
  state_->changed.notify_all();
  server_->stop();
  thread_.join();
}

std::string TestHttpServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::route(const std::string& path, Route route) {
  {
    std::lock_guard lock(state_->mutex);
    state_->routes[path] = std::move(route);
    ++state_->generation;
  }
  state_->changed.notify_all();
}

std::vector<TestHttpServer::Seen> TestHttpServer::seen() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

int TestHttpServer::hits(const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  int count = 0;
  for (const auto& seen : state_->seen) count += seen.path == path ? 1 : 0;
  return count;
}

}  // namespace engine::test_packs

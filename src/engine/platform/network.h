#pragma once

namespace engine {

// How the device reaches the internet, as the platform reports it.
enum class Reachability { None, Carrier, LocalNetwork };

class Network {
 public:
  virtual ~Network() = default;
  virtual Reachability reachability() const = 0;
};

}  // namespace engine
